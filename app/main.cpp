// Process entry of zelvantor: runs the engine's start-up and the sales program.
int main() { return 255; }
