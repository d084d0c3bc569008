/* Database version 29, script 2 of 3. Its changes concern tables
   that the parts owning them bring in scripts of their own; nothing to do
   in the base schema. */
