#pragma once

#include <QMargins>
#include <atomic>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace pellumar {

class ConversionEngine;

// Finds the black borders of the input at `path` as crop margins in its pixels, or nothing when
// it cannot; it should end soon after `stop` is set. The crop dialog's "Detect" runs it on a
// worker thread.
using BorderDetection =
    std::function<std::optional<QMargins>(const std::string& path, const std::atomic<bool>& stop)>;

// Runs the crop dialog modally on `inputPath`, starting from `margins`, with "Detect" when
// `detection` is set. Returns the margins after OK, nothing after Cancel.
std::optional<QMargins> ChooseCrop(ConversionEngine& engine, const std::string& inputPath,
                                   const QMargins& margins, const BorderDetection& detection,
                                   QWidget* parent);

// Whether a crop with `margins` cuts anything: a margin above 0. A crop dialog that returns no
// such margin switches the crop off and leaves the stored margins alone.
bool CutsAnything(const QMargins& margins);

}  // namespace pellumar
