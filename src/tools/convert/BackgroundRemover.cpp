#include "tools/convert/BackgroundRemover.h"

#include <QtGlobal>

#include <QColorSpace>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/saliency.hpp>

#include <algorithm>
#include <cmath>

namespace ConversionExporter {

namespace {

// Saliency and GrabCut work on a small copy: the mask is smooth enough to scale back up, and GrabCut's
// cost grows with every pixel.
constexpr int workingSide = 400;
// Below this spread of colour (0 to 255) a picture has nothing to cut out.
constexpr double uniformSpread = 3.0;
constexpr double minimumForeground = 0.005;
constexpr double maximumForeground = 0.95;

cv::Mat salientMask(const cv::Mat& bgr) {
    auto saliency = cv::saliency::StaticSaliencyFineGrained::create();
    cv::Mat map;
    if (!saliency->computeSaliency(bgr, map) || map.empty())
        return {};
    cv::Mat map8;
    if (map.depth() == CV_8U)
        map8 = map;
    else
        cv::normalize(map, map8, 0, 255, cv::NORM_MINMAX, CV_8U);
    cv::GaussianBlur(map8, map8, cv::Size(0, 0), std::max(2.0, map8.cols / 100.0));
    cv::Mat mask;
    cv::threshold(map8, mask, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    const int k = std::max(3, (std::min(mask.cols, mask.rows) / 40) | 1);
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(k, k));
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, kernel);
    cv::morphologyEx(mask, mask, cv::MORPH_OPEN, kernel);
    return mask;
}

// Saliency marks the subject's edges and details more than its body, so it only places the subject: the
// box around the salient areas is probable foreground, everything outside it certain background, and
// GrabCut's colour models find the subject's outline inside it.
cv::Mat refineWithGrabCut(const cv::Mat& bgr, const cv::Mat& salient) {
    cv::Rect box = cv::boundingRect(salient);
    const int marginX = std::max(2, box.width / 20), marginY = std::max(2, box.height / 20);
    const int frame = std::max(1, std::min(bgr.cols, bgr.rows) / 100);
    box = cv::Rect(box.x - marginX, box.y - marginY, box.width + 2 * marginX, box.height + 2 * marginY) &
          cv::Rect(frame, frame, bgr.cols - 2 * frame, bgr.rows - 2 * frame);
    if (box.width < 2 || box.height < 2)
        return {};
    cv::Mat mask(bgr.size(), CV_8U, cv::Scalar(cv::GC_BGD));
    mask(box).setTo(cv::GC_PR_FGD);
    cv::Mat backgroundModel, foregroundModel;
    cv::grabCut(bgr, mask, cv::Rect(), backgroundModel, foregroundModel, 5, cv::GC_INIT_WITH_MASK);
    cv::Mat foreground = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);
    return foreground;
}

} // namespace

std::optional<QImage> cutOutForeground(const QImage& picture) {
    if (picture.isNull() || picture.width() < 8 || picture.height() < 8)
        return std::nullopt;
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    const cv::Mat full(rgba.height(), rgba.width(), CV_8UC4, const_cast<uchar*>(rgba.constBits()),
                       size_t(rgba.bytesPerLine()));
    const double scale = std::min(1.0, double(workingSide) / std::max(full.cols, full.rows));
    cv::Mat small;
    cv::resize(full, small, cv::Size(), scale, scale, cv::INTER_AREA);
    cv::Mat bgr;
    cv::cvtColor(small, bgr, cv::COLOR_RGBA2BGR);

    cv::Scalar mean, spread;
    cv::meanStdDev(bgr, mean, spread);
    if (std::max({spread[0], spread[1], spread[2]}) < uniformSpread)
        return std::nullopt;

    try {
        const cv::Mat salient = salientMask(bgr);
        if (salient.empty())
            return std::nullopt;
        const double salientShare = cv::countNonZero(salient) / double(salient.total());
        if (salientShare < minimumForeground || salientShare > maximumForeground)
            return std::nullopt;
        const cv::Mat foreground = refineWithGrabCut(bgr, salient);
        if (foreground.empty())
            return std::nullopt;
        const double share = cv::countNonZero(foreground) / double(foreground.total());
        if (share < minimumForeground || share > maximumForeground)
            return std::nullopt;

        // A softened edge scaled back up, so the cut-out does not show the small copy's stair steps.
        cv::Mat alpha;
        cv::GaussianBlur(foreground, alpha, cv::Size(0, 0), 0.8);
        cv::resize(alpha, alpha, full.size(), 0, 0, cv::INTER_LINEAR);

        QImage result = rgba.copy();
        for (int y = 0; y < result.height(); ++y) {
            uchar* line = result.scanLine(y);
            const uchar* a = alpha.ptr<uchar>(y);
            for (int x = 0; x < result.width(); ++x)
                line[4 * x + 3] = uchar((line[4 * x + 3] * a[x] + 127) / 255);
        }
        result.setColorSpace(picture.colorSpace());
        return result;
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

} // namespace ConversionExporter

extern "C" Q_DECL_EXPORT bool brimvaleRemoveBackground(const QImage* picture, QImage* result) {
    std::optional<QImage> cutOut = ConversionExporter::cutOutForeground(*picture);
    if (!cutOut)
        return false;
    *result = std::move(*cutOut);
    return true;
}
