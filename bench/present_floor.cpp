// The least a window can spend to show a 320x200 picture at the display's rate: one upload
// into a streaming texture and one vsync'd present a display frame, nothing else. The CPU
// it takes is the floor the window host is measured against (bench/window_cpu.sh).
//
//   present_floor [WIDTH HEIGHT [SECONDS]]   (default 960 720, run until killed)
//
// With PRESENT_FLOOR_LOG=1 it prints the wall-clock gap of each present in microseconds.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

int ReadNumber(const char* text, int lowest, int highest, const char* what) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < lowest || value > highest) {
    std::fprintf(stderr, "present_floor: %s %s is not a number from %d to %d\n", what, text, lowest, highest);
    std::exit(2);
  }
  return static_cast<int>(value);
}

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 1 && argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: present_floor [WIDTH HEIGHT [SECONDS]]\n");
    return 2;
  }
  const int width = argc > 1 ? ReadNumber(argv[1], 1, 8192, "WIDTH") : 960;
  const int height = argc > 1 ? ReadNumber(argv[2], 1, 8192, "HEIGHT") : 720;
  const int seconds = argc > 3 ? ReadNumber(argv[3], 1, 86400, "SECONDS") : 0;
  const bool log = std::getenv("PRESENT_FLOOR_LOG") != nullptr;

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "present_floor: %s\n", SDL_GetError());
    return 3;
  }
  SDL_Window* window =
      SDL_CreateWindow("present floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  SDL_Texture* texture =
      renderer != nullptr ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200)
                          : nullptr;
  if (texture == nullptr) {
    std::fprintf(stderr, "present_floor: %s\n", SDL_GetError());
    return 3;
  }
  std::vector<uint32_t> picture(320 * 200);
  const int64_t start_us = NowUs();
  int64_t last_us = start_us;
  for (uint32_t frame = 0;; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_QUIT) return 0;
    }
    // A moving pattern, so that every upload carries a new picture.
    for (int i = 0; i < 320 * 200; ++i) picture[i] = 0xFF000000u | ((i + frame) * 0x10101u & 0xFFFFFFu);
    SDL_UpdateTexture(texture, nullptr, picture.data(), 320 * 4);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    const int64_t now_us = NowUs();
    if (log) std::printf("%lld\n", static_cast<long long>(now_us - last_us));
    last_us = now_us;
    if (seconds > 0 && now_us - start_us >= seconds * 1000000LL) break;
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
