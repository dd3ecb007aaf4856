// Stands for any test program: as soon as its main() runs, it writes into its home folder.
#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
    const char* home = std::getenv("HOME");
    if (std::FILE* file = std::fopen((std::string(home ? home : ".") + "/touched").c_str(), "w"))
        std::fclose(file);
    std::puts("ran");
    return 0;
}
