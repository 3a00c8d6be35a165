/* Loader test library: exports a name shared with fake_b and one of its own. */
int vmfake_shared(void) { return 1; }
int vmfake_only_a(void) { return 10; }
