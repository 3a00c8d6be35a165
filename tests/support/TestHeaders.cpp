// The test framework's headers are precompiled with this program, and every
// test program reuses them.
int main() { return 0; }
