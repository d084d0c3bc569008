/* Database version 39, script 1 of 2. Its changes concern tables
   that the parts owning them bring in scripts of their own; nothing to do
   in the base schema. */
