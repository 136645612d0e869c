// A program that does nothing: built twice, with and without Qt6Core among
// the libraries loaded at its start, to tell what that loading costs.
int main() { return 0; }
