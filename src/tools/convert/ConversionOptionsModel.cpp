/*
 * Keeps one sheet's files, options and switches, and emits changed() after each setter or edit.
 * The files are sorted by kind once, at construction, and those lists stay fixed afterwards.
 */
#include "tools/convert/ConversionOptionsModel.h"

ConversionOptionsModel::ConversionOptionsModel(QList<ResolvedMediaFile> resolvedFiles,
                                               const ConversionOptions& initial, QObject* parent)
    : QObject(parent)
    , m_resolvedFiles(std::move(resolvedFiles))
    , m_options(initial) {
    // Reads the member because the parameter has been moved from; as_const keeps the loop from
    // detaching the list.
    for (const ResolvedMediaFile& file : std::as_const(m_resolvedFiles)) {
        switch (file.type) {
        case MediaType::audio:
            m_audioFiles.append(file);
            break;
        case MediaType::video:
            m_videoFiles.append(file);
            break;
        case MediaType::image:
            m_imageFiles.append(file);
            break;
        }
    }
}

// Runs `change` on the live options before the signal, so one call can set several fields and
// cause a single redraw. `change` must not be empty: calling an empty std::function throws.
void ConversionOptionsModel::edit(const std::function<void(ConversionOptions&)>& change) {
    change(m_options);
    Q_EMIT changed();
}

void ConversionOptionsModel::setShowAdvanced(bool value) {
    m_showAdvanced = value;
    Q_EMIT changed();
}

void ConversionOptionsModel::setShowFileList(bool value) {
    m_showFileList = value;
    Q_EMIT changed();
}

void ConversionOptionsModel::setSaveAsDefault(bool value) {
    m_saveAsDefault = value;
    Q_EMIT changed();
}
