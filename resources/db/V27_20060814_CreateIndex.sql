/* Database version 27, script 4 of 6. Its changes concern tables
   that the parts owning them bring in scripts of their own; nothing to do
   in the base schema. */
