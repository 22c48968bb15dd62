#include "ui/shell/AboutDialog.h"

#include "ui/shell/Theme.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#ifndef TARVEK_HOMEPAGE_URL
#define TARVEK_HOMEPAGE_URL ""
#endif
#ifndef TARVEK_SUPPORT_EMAIL
#define TARVEK_SUPPORT_EMAIL ""
#endif

namespace tarvek {

QStringList AboutDialog::licenceLines() {
    const QString bullet = QStringLiteral("\u2022 ");
    return {bullet + QStringLiteral("Qt - LGPLv3 License"), bullet + QStringLiteral("QCoro - MIT License"),
            bullet + QStringLiteral("nlohmann/json - MIT License")};
}

namespace {
QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(
        QStringLiteral("font-weight: 700; font-size: 15px; padding: 10px 0px 0px 0px; margin: 0px;"));
    return l;
}

// A link showing its own address; a tap opens it when the system can (nothing happens otherwise).
QLabel* link(const QString& shown, const QString& url, QWidget* parent) {
    auto* l = new QLabel(QStringLiteral("<a href=\"%1\" style=\"color:%2;\">%3</a>")
                             .arg(url.toHtmlEscaped(), theme::css(theme::primary()), shown.toHtmlEscaped()),
                         parent);
    l->setObjectName(QStringLiteral("link"));
    l->setTextFormat(Qt::RichText);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    l->setOpenExternalLinks(false);
    QObject::connect(l, &QLabel::linkActivated, l,
                     [](const QString& href) { QDesktopServices::openUrl(QUrl(href)); });
    return l;
}
} // namespace

AboutDialog::AboutDialog(const QString& version, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About TARVEK Configurator"));
    setStyleSheet(QStringLiteral("QDialog { background: white; border: 1px solid #aab4c2; } QLabel { "
                                 "font-size: 14px; color: #1d2530; }"));
    setMinimumSize(560, 540);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 14);
    auto* title = new QLabel(QStringLiteral("About TARVEK Configurator"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700;"));
    outer->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setStyleSheet(QStringLiteral("background: white;"));
    auto* col = new QVBoxLayout(body);
    col->setSpacing(4);
    const QString home = QStringLiteral(TARVEK_HOMEPAGE_URL);
    const QString docs = home + QStringLiteral("/docs");
    const QString forum = home + QStringLiteral("/forum");
    const QString mail = QStringLiteral(TARVEK_SUPPORT_EMAIL);
    auto* v = new QLabel(QStringLiteral("Version: ") + version, body);
    v->setObjectName(QStringLiteral("versionText"));
    col->addWidget(v);
    col->addWidget(heading(QStringLiteral("Documentation and Tutorials:"), body));
    col->addWidget(link(docs, docs, body));
    col->addWidget(heading(QStringLiteral("Learn more about Velmora-Works:"), body));
    col->addWidget(link(home, home, body));
    col->addWidget(heading(QStringLiteral("Support:"), body));
    col->addWidget(new QLabel(QStringLiteral("For support, please visit our forum at:"), body));
    col->addWidget(link(forum, forum, body));
    col->addWidget(new QLabel(QStringLiteral("Or contact us by email:"), body));
    col->addWidget(link(mail, QStringLiteral("mailto:") + mail, body));
    col->addWidget(heading(QStringLiteral("Third-Party Licenses"), body));
    col->addWidget(
        new QLabel(QStringLiteral("This software uses the following third-party libraries:"), body));
    for (const QString& line : licenceLines()) {
        auto* l = new QLabel(line, body);
        l->setObjectName(QStringLiteral("licenceLine"));
        col->addWidget(l);
    }
    col->addStretch();
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; color: %1; font-size: 15px;"
                       " font-weight: 600; padding: 8px 16px; border-radius: 6px; }"
                       "QPushButton:hover { background: #eef2f7; }")
            .arg(theme::css(theme::primary())));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(close);
    outer->addLayout(row);
}

} // namespace tarvek
