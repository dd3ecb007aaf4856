#pragma once

// The plain settings: each one value under its own name as key. A row
//   X(type, name, Name, rule, default, side effect)
// gives AppSettings the member, the getter name(), the setter setName(), the signal nameChanged(), the
// loading by the rule of settings/SettingCodecs.h, and the side effect the setter runs after writing
// (AppSettings::SideEffect). Settings stored otherwise (folders by bookmark, JSON records, hot-key
// combinations, the keychain password) and the image format, whose default waits for first use, are
// written out in AppSettings.

// clang-format off
#define BRIMVALE_PLAIN_SETTINGS(X)                                                                        \
    X(DragMode, dragMode, DragMode, Choice, DragMode::copy, none)                                         \
    X(bool, closeWhenEmpty, CloseWhenEmpty, LooseFlag, false, none)                                       \
    X(qint64, maxFilesPerShelf, MaxFilesPerShelf, LooseInteger, 0, none)                                  \
    X(AppTheme, theme, Theme, Choice, AppTheme::system, none)                                             \
    X(ShelfLayout, shelfLayout, ShelfLayout, Choice, ShelfLayout::list, none)                             \
    X(ShelfSize, shelfSize, ShelfSize, Choice, ShelfSize::compact, shelfSizeNotice)                       \
    X(bool, screenshotEnabled, ScreenshotEnabled, Flag, false, screenshotCapture)                         \
    X(std::optional<QUuid>, screenshotShelfID, ScreenshotShelfID, ShelfID, std::nullopt, none)            \
    X(bool, screenshotUseTempShelf, ScreenshotUseTempShelf, Flag, true, none)                             \
    X(bool, shelfHotkeysEnabled, ShelfHotkeysEnabled, Flag, false, none)                                  \
    X(GlobalShortcut, globalShortcut, GlobalShortcut, Choice, GlobalShortcut::none, none)                 \
    X(GlobalShortcut, newShelfShortcut, NewShelfShortcut, Choice, GlobalShortcut::none, none)             \
    X(bool, automaticUpdateChecks, AutomaticUpdateChecks, Flag, true, none)                               \
    X(bool, useNightlyChannel, UseNightlyChannel, Flag, false, updateChannelNotice)                       \
    X(bool, hotkeyPinEnabled, HotkeyPinEnabled, Flag, true, none)                                         \
    X(bool, hotkeyHoldUntilHotkey, HotkeyHoldUntilHotkey, Flag, false, none)                              \
    X(bool, sendToFinderEnabled, SendToFinderEnabled, Flag, true, none)                                   \
    X(std::optional<QUuid>, defaultShelfID, DefaultShelfID, ShelfID, std::nullopt, none)                  \
    X(bool, showZipFeature, ShowZipFeature, Flag, true, none)                                             \
    X(bool, showBatchRenameFeature, ShowBatchRenameFeature, Flag, true, none)                             \
    X(bool, showSendToShelfFeature, ShowSendToShelfFeature, Flag, true, none)                             \
    X(bool, showFlattenFeature, ShowFlattenFeature, Flag, true, none)                                     \
    X(bool, showConvertFeature, ShowConvertFeature, Flag, true, none)                                     \
    X(bool, clearShelfAfterConversion, ClearShelfAfterConversion, Flag, false, none)                      \
    X(bool, createConvertedShelf, CreateConvertedShelf, Flag, true, none)                                 \
    X(ConversionOutputMode, convDefaultOutputMode, ConvDefaultOutputMode, Choice,                         \
      ConversionOutputMode::flatFolder, none)                                                             \
    X(VideoOutputFormat, convDefaultVideoFormat, ConvDefaultVideoFormat, Choice,                          \
      VideoOutputFormat::prores, none)                                                                    \
    X(ProResProfile, convDefaultProResProfile, ConvDefaultProResProfile, Choice, ProResProfile::p422hq,   \
      none)                                                                                               \
    X(VideoQualityCRF, convDefaultVideoCRF, ConvDefaultVideoCRF, Choice, VideoQualityCRF::high, none)     \
    X(AudioOutputFormat, convDefaultAudioFormat, ConvDefaultAudioFormat, Choice, AudioOutputFormat::wav,  \
      none)                                                                                               \
    X(AudioSampleRate, convDefaultSampleRate, ConvDefaultSampleRate, Choice, AudioSampleRate::original,   \
      none)                                                                                               \
    X(AudioChannels, convDefaultChannels, ConvDefaultChannels, Choice, AudioChannels::original, none)     \
    X(AudioChannels, convDefaultVideoChannels, ConvDefaultVideoChannels, Choice,                          \
      AudioChannels::original, none)                                                                      \
    X(VideoFrameRate, convDefaultFrameRate, ConvDefaultFrameRate, Choice, VideoFrameRate::original, none) \
    X(bool, convDefaultBurnSubtitles, ConvDefaultBurnSubtitles, Flag, true, none)                         \
    X(qint64, convDefaultImageQuality, ConvDefaultImageQuality, Percent, 90, none)                        \
    X(ImageDimensionsPreset, convDefaultImageDimensions, ConvDefaultImageDimensions, ImageDimensions,     \
      ImageDimensionsPreset::original, none)                                                              \
    X(bool, convDefaultPreserveImageMetadata, ConvDefaultPreserveImageMetadata, Flag, true, none)         \
    X(bool, convDefaultRemoveImageBackground, ConvDefaultRemoveImageBackground, Flag, false, none)        \
    X(QUrl, flattenDefaultDestination, FlattenDefaultDestination, FolderPath, QUrl(), none)               \
    X(FlattenDuplicateMode, flattenDuplicateMode, FlattenDuplicateMode, Choice,                           \
      FlattenDuplicateMode::keepForReview, none)                                                          \
    X(FlattenOperation, flattenOperation, FlattenOperation, Choice, FlattenOperation::copy, none)         \
    X(ArchiveFormat, archiveFormat, ArchiveFormat, Choice, ArchiveFormat::zip, none)                      \
    X(CompressionLevel, compressionLevel, CompressionLevel, Choice, CompressionLevel::normal, none)       \
    X(bool, archivePasswordEnabled, ArchivePasswordEnabled, Flag, false, none)                            \
    X(qint64, pwGenLength, PwGenLength, PositiveCount, 16, none)                                          \
    X(bool, pwGenUppercase, PwGenUppercase, Flag, true, none)                                             \
    X(bool, pwGenLowercase, PwGenLowercase, Flag, true, none)                                             \
    X(bool, pwGenNumbers, PwGenNumbers, Flag, true, none)                                                 \
    X(bool, pwGenSymbols, PwGenSymbols, Flag, false, none)                                                \
    X(QString, pwGenSymbolSet, PwGenSymbolSet, Text, QStringLiteral("!@#$%^&*"), none)                    \
    X(QString, pwGenExcludeChars, PwGenExcludeChars, Text, QString(), none)                               \
    X(qint64, pwGenMinUppercase, PwGenMinUppercase, WholeNumber, 1, none)                                 \
    X(qint64, pwGenMinLowercase, PwGenMinLowercase, WholeNumber, 1, none)                                 \
    X(qint64, pwGenMinNumbers, PwGenMinNumbers, WholeNumber, 1, none)                                     \
    X(qint64, pwGenMinSymbols, PwGenMinSymbols, WholeNumber, 0, none)                                     \
    X(bool, showInDock, ShowInDock, Flag, false, taskbarPolicy)
// clang-format on
