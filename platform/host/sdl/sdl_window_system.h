#pragma once
// What the SDL host asks the window system itself, where SDL does not tell: whether an X server
// renders directly (a GPU behind it), and a window's real size. SDL keeps its own idea of the
// size, which is wrong where no window manager carried out a change of mode: the window stays as
// it was while SDL takes it for fullscreen.

#include <SDL.h>

// Whether OpenGL through this window can run on a GPU at all (see present_path.h).
bool WindowMayRenderOnGpu(SDL_Window* window);

// The size of the window's drawable area in pixels, as the window system has it.
void RealWindowSize(SDL_Window* window, int& width, int& height);
