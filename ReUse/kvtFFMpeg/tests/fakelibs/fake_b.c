/* Loader test library: exports a name shared with fake_a and one of its own. */
int vmfake_shared(void) { return 2; }
int vmfake_only_b(void) { return 20; }
