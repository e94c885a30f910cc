#include <vesk/ArtifactModel.hpp>
int main() { return 0; }
