#pragma once
// "About TARVEK Configurator": version, the project's links (settings of the build) and the
// licences of the libraries the program is built with.

#include <QDialog>
#include <QStringList>

namespace tarvek {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(const QString& version, QWidget* parent = nullptr);

    // "• Qt - LGPLv3 License", ... one line per library the program links.
    static QStringList licenceLines();
};

} // namespace tarvek
