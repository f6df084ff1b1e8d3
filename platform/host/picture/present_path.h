#pragma once
// Which way a host brings its frames to the window. With a GPU, the window system's accelerated
// renderer scales the picture; where that renderer is only a software rasterizer (Mesa's
// llvmpipe, softpipe and swrast, SwiftShader, a system's basic render driver), drawing through it
// costs many times more CPU and memory than painting the window's pixels ourselves, so the host
// paints them in one pass of its own (picture_scaler.h). A setting forces either way.

#include <array>
#include <string_view>

#include "platform/host/settings/named_choice.h"

enum class RendererSetting : unsigned char { Auto, Accelerated, Software };
enum class PresentPath : unsigned char { Accelerated, Software };

// The setting's words, the default first.
inline constexpr std::array<NamedChoice<RendererSetting>, 3> kRendererSettings{{
    {RendererSetting::Auto, "auto"},
    {RendererSetting::Accelerated, "accelerated"},
    {RendererSetting::Software, "software"},
}};

// One of kRendererSettings' words; false for any other text.
bool ParseRendererSetting(std::string_view text, RendererSetting& setting);
const char* RendererSettingName(RendererSetting setting);
const char* PresentPathName(PresentPath path);

// What is known of the display before any renderer is made. Making an OpenGL renderer only to
// find it runs on the CPU would load the rasterizer (some 75 MB that stay resident), so the host
// first asks what costs nothing.
struct DisplayFacts {
  std::string_view videoDriver;          // the window system's driver: "x11", "wayland", ...
  bool serverRendersDirect = false;      // x11: the server offers DRI2, DRI3 or NVIDIA's GLX
  bool hasGpuDevice = false;             // a render node or a GPU device file the user may open
  std::string_view libglAlwaysSoftware;  // LIBGL_ALWAYS_SOFTWARE
  std::string_view galliumDriver;        // GALLIUM_DRIVER
};

// Whether an accelerated renderer may be worth making at all in the auto setting.
bool AcceleratedRendererLikely(const DisplayFacts& facts);

// Whether a renderer of this name draws on the CPU. `name` is the renderer's own name ("opengl",
// "software", "direct3d11", ...) or, for an OpenGL renderer, the driver's GL_RENDERER string.
bool IsSoftwareRasterizer(std::string_view name);

// The way to take once a renderer was made (in the auto setting) or forced: the renderer's name
// and its driver's name as above (the latter empty when the renderer has none to tell).
PresentPath ChoosePresentPath(RendererSetting setting, std::string_view rendererName,
                              std::string_view driverRendererName);
