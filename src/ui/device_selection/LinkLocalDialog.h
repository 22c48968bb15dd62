#pragma once
// "APIPA Address Detected": shown instead of connecting to a listed coupler whose address is a
// link-local one (169.254.x.x); explains it and offers the link-local address to copy.

#include <QDialog>

namespace tarvek {

class LinkLocalDialog : public QDialog {
    Q_OBJECT
public:
    explicit LinkLocalDialog(const QString& address, QWidget* parent = nullptr);

    static inline const QString apipaAddress = QStringLiteral("169.254.10.10");
    static QString bodyText(const QString& address);
};

} // namespace tarvek
