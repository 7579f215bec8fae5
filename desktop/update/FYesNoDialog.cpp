/*
 * Asks whether to install an update and returns the answer as a number. The constructor builds the
 * fixed layout, Preparar fills in the texts and the link, and Mostrar calls Preparar before
 * running the dialog modally. The buttons and the Escape key record their answer in FRespuesta
 * before closing, and Mostrar reads it once exec returns. The result code of QDialog itself is not
 * used.
 */
#include "desktop/update/FYesNoDialog.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "desktop/update/Actualizacion.h"
#include "desktop/window/TamanoInicial.h"

TFYesNoDialog::TFYesNoDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("FYesNoDialog");
    // 1018×671 where the screen has room; on a small one no larger than it,
    // the release notes (which scroll) giving way.
    TamanoInicial::Aplicar(*this, QSize(1018, 671));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    auto* vl = new QVBoxLayout(this);
    vl->setContentsMargins(0, 0, 0, 0);

    auto* pnMain = new QWidget(this);
    pnMain->setFixedHeight(128);
    auto* gl = new QVBoxLayout(pnMain);
    auto* fila = new QHBoxLayout();
    lbMensaje = new QLabel(pnMain);
    // Plain text keeps any markup in the message from being interpreted; it is shown as written.
    lbMensaje->setTextFormat(Qt::PlainText);
    QFont negrita = lbMensaje->font();
    negrita.setBold(true);
    lbMensaje->setFont(negrita);
    lbMensaje->setWordWrap(true);
    fila->addWidget(lbMensaje, 1);
    auto* icono = new QLabel(pnMain);
    icono->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    fila->addWidget(icono, 0, Qt::AlignTop);
    gl->addLayout(fila, 1);
    auto* novedades = new QHBoxLayout();
    lbNovedades = new QLabel(QStringLiteral("Novedades de la versión:"), pnMain);
    lbURLDocumento = new QLabel(pnMain);
    // The address takes the row's room and never widens the window.
    lbURLDocumento->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lbURLDocumento->setCursor(Qt::PointingHandCursor);
    lbURLDocumento->setTextFormat(Qt::RichText);
    // QLabel then opens a clicked link through the desktop, with no handler needed here.
    lbURLDocumento->setOpenExternalLinks(true);
    novedades->addWidget(lbNovedades);
    novedades->addWidget(lbURLDocumento, 1);
    gl->addLayout(novedades);
    vl->addWidget(pnMain);

    WebBrowser1 = new QTextBrowser(this);
    WebBrowser1->setOpenExternalLinks(true);
    vl->addWidget(WebBrowser1, 1);

    auto* pnBottom = new QWidget(this);
    pnBottom->setFixedHeight(41);
    pnBottom->setAutoFillBackground(true);
    QPalette pb = pnBottom->palette();
    pb.setColor(QPalette::Window, QColor(120, 0, 70));
    pnBottom->setPalette(pb);
    auto* bl = new QHBoxLayout(pnBottom);
    CancelBtn = new QPushButton(QStringLiteral("Cancelar"), pnBottom);
    OKBtn = new QPushButton(QStringLiteral("&Actualizar"), pnBottom);
    // Enter presses this button unless another button has the focus.
    OKBtn->setDefault(true);
    bl->addWidget(CancelBtn);
    bl->addStretch(1);
    bl->addWidget(OKBtn);
    vl->addWidget(pnBottom);

    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // The answer is stored before accept or reject, since closing ends exec and Mostrar then
        // returns FRespuesta.
        FRespuesta = 6;
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        FRespuesta = 7;
        reject();
    });
}

void TFYesNoDialog::keyPressEvent(QKeyEvent* e) {
    // The base class would also close on Escape, but FRespuesta would stay 0; handling it here
    // makes Escape count as Cancelar, 7.
    if (e->key() == Qt::Key_Escape) {
        FRespuesta = 7;
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFYesNoDialog::Preparar(const TActualizacion& a, const std::string& mensaje, const std::string& titulo) {
    setWindowTitle(QString::fromStdString(titulo));
    lbMensaje->setText(QString::fromStdString(mensaje));
    // Only an https:// address becomes a link the browser opens.
    const QString url = QString::fromStdString(a.EnlaceNovedades());
    const bool conNotas = !url.isEmpty();
    // Without an address, the caption and link are hidden and the browser area stays empty, so
    // text from an earlier Preparar is not seen.
    lbNovedades->setVisible(conNotas);
    lbURLDocumento->setVisible(conNotas);
    WebBrowser1->clear();
    if (conNotas) {
        // Escaping keeps a quote in the address from ending the href attribute early, and lets the
        // visible text show the address exactly.
        const QString enlace = "<a href=\"" + url.toHtmlEscaped() + "\">" + url.toHtmlEscaped() + "</a>";
        lbURLDocumento->setText(enlace);
        WebBrowser1->setHtml("<p>Las novedades de esta versión se abren en el navegador:</p><p>" + enlace + "</p>");
    }
    // Starting from 0 makes closing by the title bar distinguishable from both buttons, also when
    // the dialog is used a second time.
    FRespuesta = 0;
}

int TFYesNoDialog::Mostrar(const TActualizacion& a, const std::string& mensaje, const std::string& titulo) {
    Preparar(a, mensaje, titulo);
    exec();
    return FRespuesta;
}
