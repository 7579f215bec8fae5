/*
 * Builds a frameless, fixed-size dialog by hand: a painted picture with two version labels over
 * it, and below it a white strip with the contact labels, the support link and the close button.
 * The constructor makes the widgets once from its own copy of the data; showEvent then reveals the
 * close button, and MostrarComoAcerca hides it again when the modal run ends. The link is a plain
 * label, so its clicks come in through eventFilter, which recolours it and calls AbrirSoporte.
 */
#include "desktop/main/FSplash.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString TextoSplash(const std::string& s) { return QString::fromStdString(s); }

// The splash picture: drawn, so that the program carries no image file.
QPixmap Dibujo() {
    QPixmap p(500, 350);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fondo(0, 0, 500, 350);
    fondo.setColorAt(0, QColor(252, 250, 252));
    fondo.setColorAt(1, QColor(226, 222, 236));
    // The fill must cover the whole pixmap and come first: a new QPixmap starts with undefined
    // pixels.
    g.fillRect(p.rect(), fondo);
    g.setPen(QColor(120, 0, 70));
    QFont titulo("DejaVu Sans", 40, QFont::Bold);
    g.setFont(titulo);
    g.drawText(QRect(0, 30, 500, 80), Qt::AlignCenter, QStringLiteral("Tendalia"));
    QFont sub("DejaVu Sans", 11);
    g.setFont(sub);
    g.setPen(QColor(70, 70, 80));
    g.drawText(QRect(0, 95, 500, 24), Qt::AlignCenter, QStringLiteral("Quilto ERP  ·  PrestaShop  ·  WooCommerce"));
    return p;
}

// The font size is in pixels, so the text keeps to the fixed layout whatever the screen's DPI. The
// height follows from it: 12-pixel text gets a label 20 high, 9-pixel text one 17 high. The label
// belongs to padre, which deletes it.
QLabel* Etiqueta(QWidget* padre, int x, int y, int ancho, const QString& familia, int px, const QColor& color) {
    auto* l = new QLabel(padre);
    QFont f(familia);
    f.setPixelSize(px);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setGeometry(x, y, ancho, px + 8);
    return l;
}

}  // namespace

TFSplash::TFSplash(const TDatosSplash& datos, QWidget* parent) : QDialog(parent), FDatos(datos) {
    setObjectName("FSplash");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The height is the picture panel's 352 plus the strip's 65; the 500 by 350 picture keeps a
    // one-pixel margin inside its panel.
    setFixedSize(502, 417);
    setWindowTitle(TextoSplash(FDatos.Caption));

    auto* pnMain = new QWidget(this);
    pnMain->setGeometry(0, 0, 502, 352);
    auto* img = new QLabel(pnMain);
    img->setGeometry(1, 1, 500, 350);
    img->setPixmap(Dibujo());
    img->setVisible(true);

    const QColor rosa(220, 0, 110);
    lbGUIVersion = Etiqueta(pnMain, 50, 127, 240, "DejaVu Sans", 12, rosa);
    lbGUIVersion->setText(TextoSplash(FDatos.GUIVersion));
    lbSVCVersion = Etiqueta(pnMain, 298, 127, 200, "DejaVu Sans", 12, rosa);
    lbSVCVersion->setText(TextoSplash(FDatos.SVCVersion));

    auto* pnBottom = new QWidget(this);
    pnBottom->setGeometry(0, 352, 502, 65);
    pnBottom->setAutoFillBackground(true);
    QPalette blanco = pnBottom->palette();
    blanco.setColor(QPalette::Window, Qt::white);
    pnBottom->setPalette(blanco);

    LabelLegalCopyright = Etiqueta(pnBottom, 10, 2, 210, "DejaVu Sans", 9, Qt::black);
    LabelLegalCopyright->setText(TextoSplash(FDatos.Copyright));
    LabelTelefono = Etiqueta(pnBottom, 226, 2, 150, "DejaVu Sans", 9, Qt::black);
    LabelTelefono->setText(TextoSplash(FDatos.Telefono));
    LabelWWW = Etiqueta(pnBottom, 382, 2, 110, "DejaVu Sans", 9, QColor(0, 105, 191));
    LabelWWW->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelWWW->setText(QStringLiteral("Página Soporte"));
    LabelWWW->setToolTip(QStringLiteral("Visitar la página web..."));
    LabelWWW->setCursor(Qt::PointingHandCursor);
    LabelWWW->installEventFilter(this);

    bCerrar = new QPushButton(QStringLiteral("Cerrar"), pnBottom);
    bCerrar->setGeometry(400, 20, 90, 25);
    bCerrar->setToolTip(QStringLiteral("Cerrar esta ventana..."));
    // Hidden explicitly, so that showing the dialog does not bring the button up by itself;
    // showEvent does that.
    bCerrar->setVisible(false);
    connect(bCerrar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFSplash::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    bCerrar->setVisible(true);
    std::vector<std::string> argumentos;
    for (const QString& a : QCoreApplication::arguments()) argumentos.push_back(a.toStdString());
    // The button is already visible here, so the saved picture includes it. The relative name puts
    // the file in the current working directory.
    if (TDatosSplash::GuardarImagen(argumentos)) grab().save(QStringLiteral("Splash.bmp"), "BMP");
    // Paints the window now, even if the caller is slow to return to an event loop.
    QCoreApplication::processEvents();
}

void TFSplash::MostrarComoAcerca() {
    // Blocks until the dialog is closed, by the button or by Escape; the object lives on and can
    // be shown again.
    exec();
    bCerrar->setVisible(false);
}

void TFSplash::ColorEnlace(const QColor& color) {
    QPalette pal = LabelWWW->palette();
    pal.setColor(QPalette::WindowText, color);
    LabelWWW->setPalette(pal);
}

void TFSplash::AbrirSoporte() {
    if (FDatos.WWW.empty()) return;
    // Override cursors form a stack, so this call needs its matching restore below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QDesktopServices::openUrl(QUrl(TextoSplash(FDatos.WWW)));
    QApplication::restoreOverrideCursor();
}

bool TFSplash::eventFilter(QObject* objeto, QEvent* e) {
    if (objeto == LabelWWW) {
        if (e->type() == QEvent::MouseButtonPress) {
            ColorEnlace(Qt::red);
        } else if (e->type() == QEvent::MouseButtonRelease) {
            // The label keeps the mouse while the button is down, so a release outside it arrives
            // here too. Only one inside opens the page: on this label of 110 by 17, a release at
            // (120, 5) just restores the colour.
            const auto* m = static_cast<QMouseEvent*>(e);
            if (LabelWWW->rect().contains(m->position().toPoint())) AbrirSoporte();
            ColorEnlace(QColor(0, 105, 191));
        }
    }
    // The event is passed on, not swallowed, so the label still handles it.
    return QDialog::eventFilter(objeto, e);
}
