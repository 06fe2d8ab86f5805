// The pellmark executable. Replaced by the framework application as it lands.
int main() { return 0; }
