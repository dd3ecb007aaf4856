#pragma once

// Pictures a test takes for people to look at are kept only in the folder that BRIMVALE_SCREENSHOTS
// names, so that runs never share or leave them in the build folder.
#include <QImage>
#include <QString>

namespace KeptPicture {

// True when no folder is named or the picture was written there as `fileName`.
inline bool keep(const QImage& image, const QString& fileName) {
    const QString folder = qEnvironmentVariable("BRIMVALE_SCREENSHOTS");
    return folder.isEmpty() || image.save(folder + u'/' + fileName);
}

} // namespace KeptPicture
