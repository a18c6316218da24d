#include "widgets/sheets/CropChoice.h"

#include "widgets/sheets/CCropDialog.h"

namespace pellumar {

std::optional<QMargins> ChooseCrop(ConversionEngine& engine, const std::string& inputPath,
                                   const QMargins& margins, const BorderDetection& detection,
                                   QWidget* parent)
{
    CCropDialog dialog(engine, inputPath, margins, parent);
    if (detection) {
        dialog.SetBorderDetector([detection, inputPath](const std::atomic<bool>& stop) {
            return detection(inputPath, stop);
        });
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Margins();
}

bool CutsAnything(const QMargins& margins)
{
    return margins.left() > 0 || margins.top() > 0 || margins.right() > 0 || margins.bottom() > 0;
}

}  // namespace pellumar
