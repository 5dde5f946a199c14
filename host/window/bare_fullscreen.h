// Fullscreen where no window manager acts on the request (a bare X server: kiosks, a
// projector's X, Xvfb): SDL asks for it and takes the window as the whole screen, while the X
// window keeps its size. The host then covers the screen with the window itself, and the
// picture is always laid out by what the window really shows, so none of it is cut off.
#pragma once

#include <SDL_render.h>
#include <SDL_video.h>

// After the window entered or left fullscreen: with no window manager running, moves the
// window over its display's whole bounds, and back to where it was on leaving.
void PlaceForFullscreen(SDL_Window* window, bool fullscreen);

// The size that the renderer's drawing shows at: its output size, within the X window's real
// size where that is smaller. False with SDL's error when the output size cannot be had.
bool VisibleOutputSize(SDL_Window* window, SDL_Renderer* renderer, int* width, int* height);
