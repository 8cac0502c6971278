// novra-bench: runs one engine on a folder and prints one JSON object with its figures.
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    (void)argv;
    if (argc < 2) {
        std::fprintf(stderr, "usage: novra-bench COMMAND ARGS...\n");
        return 2;
    }
    std::fprintf(stderr, "novra-bench: unknown command\n");
    return 2;
}
