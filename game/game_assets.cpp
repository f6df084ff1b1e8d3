/*
 * Keeps one asset set, which callers fill and read by reference.
 */
#include "game/game_assets.h"

namespace {

GameAssets assets;

}  // namespace

GameAssets& Assets() { return assets; }

const Sprite& SpriteAt(int slot) { return assets.sprites[std::size_t(slot)]; }

void ResetAssets() { assets = GameAssets{}; }
