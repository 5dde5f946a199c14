// The intro's last words, as the tests expect them on the console and the text screen.
#pragma once

constexpr char kCreditLine[] = "Pralk and Veltrix intro coded by Morrbek // VKR";
