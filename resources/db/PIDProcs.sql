/* Database version 10, script 7 of 15. Its changes concern tables
   that the parts owning them bring in scripts of their own; nothing to do
   in the base schema. */
