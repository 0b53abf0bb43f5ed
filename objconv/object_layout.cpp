// Filled in with the tag codec and the object conventions.
