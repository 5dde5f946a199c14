// The title and greetings scenes: texts, noise, smoothing and palettes.
#pragma once

#include <cstdint>

// (seed * 134775813 + 1) mod 2^32, then the top of seed * n: a number in 0..n-1.
uint16_t RandomBelow(uint16_t n);
extern uint32_t RandomSeed;

void SetTitleRamps();
void ComposeTitleScene();
void PrepareGreetingsPalette();
void ComposeGreetingsScene();
