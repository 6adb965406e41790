// Linked with one library's every object and only its declared neighbours (cmake/LumiTargets.cmake):
// the link fails on any call into a library the folder does not declare.
int main() { return 0; }
