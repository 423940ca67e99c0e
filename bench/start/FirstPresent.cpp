// Loaded into a program by bench's start rounds (LD_PRELOAD), never into
// the game itself: when the program's first SDL_RenderPresent returns, the
// monotonic clock's reading is written to the descriptor named by
// PILLARS_FIRST_PRESENT_FD and the process ends there, so that a start is
// timed from its exec to its first picture shown, alike for the game and
// for its floors.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <dlfcn.h>
#include <unistd.h>

struct SDL_Renderer;

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    if (real != nullptr) {
        real(renderer);
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* fd = std::getenv("PILLARS_FIRST_PRESENT_FD");
    if (fd != nullptr) {
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%lld\n",
                                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        if (n > 0 && write(std::atoi(fd), line, static_cast<size_t>(n)) != n) {
            _exit(3);
        }
    }
    _exit(real != nullptr ? 0 : 4);
}
