// A stand-in for a new version of the program: when started it records that it ran (the file
// named after itself with ".ran" appended, holding its argument count) and ends.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const std::string marker = std::string(argv[0]) + ".ran";
    FILE* f = std::fopen(marker.c_str(), "w");
    if (f == nullptr) return 1;
    std::fprintf(f, "%d\n", argc - 1);
    return std::fclose(f) == 0 ? 0 : 1;
}
