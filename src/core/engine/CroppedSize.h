#pragma once

namespace pellumar {

class Preset;
struct EngineOptions;

// With a crop asked for in `options`, a preset whose size is "Auto" gives the cropped picture at
// its own size with the source's pixel shape: the source's size would stretch the cropped
// picture over the whole frame. The size is then left out of `options`, and the engine takes
// the cropped picture's (of the picture as shown, turned as the source asks). A codec that codes
// only listed sizes keeps the listed size its format resolved to, and a preset of a fixed size
// keeps that size: the engine scales the cropped picture to it with pixels that keep its shape.
void KeepCroppedPictureSize(EngineOptions& options, const Preset& preset);

}  // namespace pellumar
