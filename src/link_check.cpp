// Linked with one layer's whole library: it builds only if every symbol the
// layer uses comes from the layers it declares.
int main() { return 0; }
