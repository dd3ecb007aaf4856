#pragma once

#include <QTest>
#include <QWidget>

#include <memory>

// A plain desktop-blue window low behind the shelves, so that screenshots show their outline.
inline std::unique_ptr<QWidget> showDesktopBackdrop() {
    auto backdrop = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    backdrop->setStyleSheet(QStringLiteral("background: #5a7d9a;"));
    backdrop->setGeometry(200, 100, 1500, 800);
    backdrop->show();
    if (!QTest::qWaitForWindowExposed(backdrop.get()))
        return nullptr;
    return backdrop;
}
