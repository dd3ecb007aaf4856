/*
 * Defines the delegate's shared pointer, a QPointer, so shared() returns null once its object is
 * destroyed.
 */
#include "app/AppDelegate.h"

QPointer<AppDelegate> AppDelegate::s_shared;

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent) {
}

AppDelegate::~AppDelegate() = default;

AppDelegate* AppDelegate::shared() {
    return s_shared.data();
}
