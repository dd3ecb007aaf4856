#pragma once

#include "tools/convert/ConversionExporter.h"

#include <QList>
#include <QObject>

#include <functional>

// The option state of one conversion sheet: the files found, split by kind, the option values and the
// sheet's three switches. Every change, even to an equal value, announces itself, and the sheet's parts
// redraw from it. Main thread only.
class ConversionOptionsModel final : public QObject {
    Q_OBJECT
public:
    ConversionOptionsModel(QList<ResolvedMediaFile> resolvedFiles, const ConversionOptions& initial,
                           QObject* parent = nullptr);

    const QList<ResolvedMediaFile>& resolvedFiles() const { return m_resolvedFiles; }
    const QList<ResolvedMediaFile>& audioFiles() const { return m_audioFiles; }
    const QList<ResolvedMediaFile>& videoFiles() const { return m_videoFiles; }
    const QList<ResolvedMediaFile>& imageFiles() const { return m_imageFiles; }

    const ConversionOptions& options() const { return m_options; }
    void edit(const std::function<void(ConversionOptions&)>& change);

    bool showAdvanced() const { return m_showAdvanced; }
    void setShowAdvanced(bool value);
    bool showFileList() const { return m_showFileList; }
    void setShowFileList(bool value);
    bool saveAsDefault() const { return m_saveAsDefault; }
    void setSaveAsDefault(bool value);

    bool showsAudioSection() const { return !m_audioFiles.isEmpty() || m_options.videoAsAudioOnly; }

Q_SIGNALS:
    void changed();

private:
    QList<ResolvedMediaFile> m_resolvedFiles;
    QList<ResolvedMediaFile> m_audioFiles;
    QList<ResolvedMediaFile> m_videoFiles;
    QList<ResolvedMediaFile> m_imageFiles;
    ConversionOptions m_options;
    bool m_showAdvanced = false;
    bool m_showFileList = false;
    bool m_saveAsDefault = false;
};
