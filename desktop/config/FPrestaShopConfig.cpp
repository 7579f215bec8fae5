/*
 * Generates the settings window from the settings table and keeps its widgets in step with
 * TControladorConfig, which holds the values. Editor makes a widget for a setting and registers it
 * under its control name; edits travel through Cambio to the controller, and Refrescar copies the
 * values back into the widgets. FCargando is raised during that copy, so the change signals it
 * causes are not taken for user edits. The controller receives the window as its interface, and
 * can enable, show or relabel registered widgets by name. Values are loaded when the window is
 * first shown, not in the constructor.
 */
#include "desktop/config/FPrestaShopConfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "desktop/dialogs/FBuscarCliente.h"
#include "desktop/dialogs/FBuscarConceptoCartera.h"
#include "desktop/dialogs/FBuscarTipoVenta.h"
#include "desktop/config/ControladorConfig.h"
#include "desktop/config/FPrestaShopBusquedaGenerica.h"
#include "desktop/config/HerramientasAvisos.h"
#include "desktop/config/PruebasConexion.h"
#include "desktop/window/TamanoInicial.h"
#include "desktop/config/UtilidadesConfig.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/TablaAjustes.h"
#include "desktop/dialogs/CajaMensaje.h"
#include "desktop/window/AnchoTitulos.h"
#include "desktop/window/ProcesoMensajes.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Tree nodes: caption, parent node (-1 none), stacked page.
struct TNodo {
    const char* texto;
    // An index into kNodos itself, not a page number.
    int padre;
    // Several nodes may lead to the same page.
    int pagina;
};
// A parent has to stand before its children, because the tree is built in one pass and looks the
// parent up among the items already made. Node 1 and its child, node 2, both show page 1, so
// opening the branch shows its first section.
const TNodo kNodos[] = {
    {"Base de Datos", -1, 0},        {"Tienda e-Commerce", -1, 1}, {"Configuración General", 1, 1},
    {"Exportación / Actualización", 1, 2}, {"Importación", 1, 3}, {"Configuración Adicional", 1, 4},
    {"Servicio", -1, 5},              {"Configuración General", 6, 5}, {"Avisos Correo", 6, 6},
    {"Test Funcionamiento", -1, 7},   {"Utilidades", -1, 8},
};
// The position is the page number, and the length of this array sets how many pages are built. A
// new page therefore also needs its number in PaginaDe if it holds settings, and in kNodos to be
// reachable.
const char* const kTitulos[] = {"Base de datos", "Configuración General", "Exportación / Actualización",
                                "Importación", "Configuración Adicional", "Servicio", "Avisos por Email",
                                "Test Funcionamiento", "Utilidades"};

int PaginaDe(TPaginaAjuste p) {
    switch (p) {
        case TPaginaAjuste::BaseDatos: return 0;
        case TPaginaAjuste::General: return 1;
        case TPaginaAjuste::Exportacion: return 2;
        case TPaginaAjuste::Importacion: return 3;
        case TPaginaAjuste::Adicional: return 4;
        case TPaginaAjuste::Servicio: return 5;
        case TPaginaAjuste::Correo: return 6;
        case TPaginaAjuste::Test: return 7;
        // -1 equals no page number, so a setting that belongs to another page value gets no editor
        // in this window.
        default: return -1;
    }
}

// The object name is more than a label: registrar uses it as the key under which the button can
// later be found.
QPushButton* Boton(QWidget* padre, const char* nombre, const QString& texto) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    return b;
}

}  // namespace

TFPrestaShopConfig::TFPrestaShopConfig(TPrestaShopServerData& dm, QWidget* propietario)
    : QDialog(propietario), FDm(dm) {
    setObjectName("TFPrestaShopConfig");
    setWindowTitle(QStringLiteral("Configuración"));
    auto* raiz = new QVBoxLayout(this);
    auto* cabecera = new QLabel(QStringLiteral("<b>Tendalia</b><br>Configuración del enlace y servicio con la tienda online"),
                                this);
    raiz->addWidget(cabecera);
    auto* centro = new QHBoxLayout;
    auto* izquierda = new QVBoxLayout;
    izquierda->addWidget(new QLabel(QStringLiteral("Selecciona opción:"), this));
    FArbol = new QTreeWidget(this);
    FArbol->setObjectName("tvOpciones");
    FArbol->setHeaderHidden(true);
    FArbol->setMaximumWidth(220);
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < static_cast<int>(std::size(kNodos)); ++i) {
        // A negative parent makes a top-level item. Otherwise items, which runs parallel to
        // kNodos, supplies the parent: node 7 has parent 6 and hangs under \"Servicio\".
        QTreeWidgetItem* it = kNodos[i].padre < 0 ? new QTreeWidgetItem(FArbol) : new QTreeWidgetItem(items[kNodos[i].padre]);
        it->setText(0, QString::fromUtf8(kNodos[i].texto));
        // The item carries its node index, which MostrarPagina translates into a page.
        it->setData(0, Qt::UserRole, i);
        items.push_back(it);
    }
    FArbol->expandAll();
    izquierda->addWidget(FArbol);
    centro->addLayout(izquierda);
    FPaginas = new QStackedWidget(this);
    centro->addWidget(FPaginas, 1);
    raiz->addLayout(centro, 1);
    FInformacion = new QLabel(this);
    FInformacion->setTextFormat(Qt::PlainText);
    raiz->addWidget(FInformacion);
    auto* botones = new QHBoxLayout;
    auto* recargar = Boton(this, "btnRefresh", QStringLiteral("&Recargar"));
    auto* cancelar = Boton(this, "btnCancelar", QStringLiteral("&Cancelar"));
    auto* aceptar = Boton(this, "btnAceptar", QStringLiteral("&Aceptar"));
    botones->addWidget(recargar);
    botones->addStretch();
    botones->addWidget(cancelar);
    botones->addWidget(aceptar);
    raiz->addLayout(botones);

    // The controller comes first because the three helpers are each built on a reference to it.
    FControlador = std::make_unique<TControladorConfig>(dm, *this);
    FPruebas = std::make_unique<TPruebasConexion>(*FControlador);
    FAvisos = std::make_unique<THerramientasAvisos>(*FControlador);
    FUtilidades = std::make_unique<TUtilidadesConfig>(*FControlador);
    // Pages are added in ascending order, so the index in the stack equals the page number used
    // everywhere else.
    for (int p = 0; p < static_cast<int>(std::size(kTitulos)); ++p) FPaginas->addWidget(ConstruirPagina(p));

    connect(FArbol, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* it) {
        // The signal passes null when the tree loses its current item; the page on view then
        // stays.
        if (it) MostrarPagina(it->data(0, Qt::UserRole).toInt());
    });
    // Loads again through the same call as the first showing.
    connect(recargar, &QPushButton::clicked, this, [this] { FControlador->Cargar(); });
    // While a test waits for the shop, "Cancelar" (the one control that
    // takes the user's input then) ends the test, not the window.
    ProcesoMensajes::AtenderEnEspera(cancelar);
    connect(cancelar, &QPushButton::clicked, this, [this] {
        // Only the wait is cancelled here. The window stays open, and a second click, once the
        // test has ended, closes it.
        if (FControlador->Esperando())
            FControlador->Espera().Cancelar();
        else
            reject();
    });
    connect(aceptar, &QPushButton::clicked, this, [this] {
        // If the controller refuses the settings, the window stays open with the user's input.
        if (FControlador->Aceptar()) accept();
    });
    MostrarPagina(0);
    // Each page scrolls: on a small screen the window opens no larger than
    // it, Aceptar and Cancelar in sight.
    TamanoInicial::Aplicar(*this, QSize(980, 720));
}

// Defined here, where the included headers make the types of the owned controller and helpers
// complete.
TFPrestaShopConfig::~TFPrestaShopConfig() = default;

int TFPrestaShopConfig::Paginas() const { return FPaginas->count(); }

// Takes a node index, not a page number; node 9, for example, shows page 7. An index outside the
// table is ignored.
void TFPrestaShopConfig::MostrarPagina(int nodo) {
    if (nodo < 0 || nodo >= static_cast<int>(std::size(kNodos))) return;
    FPaginas->setCurrentIndex(kNodos[nodo].pagina);
}

// Gives null for a name that has no registered widget, so every caller tests the result.
QWidget* TFPrestaShopConfig::Control(const std::string& nombre) const {
    const auto it = FControles.find(nombre);
    return it == FControles.end() ? nullptr : it->second;
}

void TFPrestaShopConfig::done(int resultado) {
    // A test that waits for the shop is under way in this window's code: it
    // ends first ("Cancelar").
    if (FControlador && FControlador->Esperando()) return;
    // Accepting, rejecting and the close box all end here, so the check above covers every one of
    // them.
    QDialog::done(resultado);
}

void TFPrestaShopConfig::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A dialog gets a show event each time it is shown again. Loading only at the first one keeps
    // edits from being overwritten, and the flag is set before the load so that a show event
    // during it cannot start another.
    if (!FCargado) {
        FCargado = true;
        FControlador->Cargar();
    }
}

// The one path by which an edited setting reaches the controller: the value is stored first, so
// that Cambiado already finds it when it reacts to the change.
void TFPrestaShopConfig::Cambio(const std::string& control, const std::string& valor) {
    if (FCargando) return;
    FControlador->SetValor(control, valor);
    FControlador->Cambiado(control);
}

// Creates the widget that fits the setting's type, connects it to Cambio and registers it. Values
// travel as text: \"1\" or \"0\" for a check box, the zero-based position for a list and the text
// itself for a line edit. The widget has no parent yet; it gets one when its page's layout takes
// it.
QWidget* TFPrestaShopConfig::Editor(const TAjuste& a) {
    QWidget* w = nullptr;
    // A copy, because the handlers below keep the name and run long after this call has returned.
    const std::string control = a.control;
    switch (a.tipo) {
        case TTipoAjuste::Flag:
        case TTipoAjuste::Booleano: {
            auto* c = new QCheckBox(Q(a.etiqueta));
            connect(c, &QCheckBox::toggled, this, [this, control](bool v) { Cambio(control, v ? "1" : "0"); });
            w = c;
            break;
        }
        case TTipoAjuste::Indice: {
            auto* c = new QComboBox;
            // The items go in before the signal is connected, since adding the first one selects
            // it and would otherwise be reported as an edit.
            for (const auto& o : a.opciones) c->addItem(Q(o));
            if (a.clave == "Medida") {
                // The one list that takes typed text: a text that is none of
                // its items is handed on as typed, and refused at acceptance.
                c->setEditable(true);
                connect(c, &QComboBox::currentTextChanged, this, [this, control, c](const QString& t) {
                    // The match is exact and case-sensitive. Typing the text of the second item
                    // sends \"1\"; a text that is not in the list is sent as it stands.
                    const int i = c->findText(t);
                    Cambio(control, i >= 0 ? std::to_string(i) : t.toStdString());
                });
            } else {
                connect(c, &QComboBox::currentIndexChanged, this,
                        [this, control](int i) { Cambio(control, std::to_string(i)); });
            }
            w = c;
            break;
        }
        default: {
            // These lists depend on loaded data, so the box starts empty and Refrescar fills it.
            if (a.lista) {
                auto* c = new QComboBox;
                connect(c, &QComboBox::currentIndexChanged, this,
                        [this, control](int i) { Cambio(control, std::to_string(i)); });
                w = c;
                break;
            }
            auto* e = new QLineEdit;
            // Both protected types are masked while the user types, but the value passes to Cambio
            // like any other.
            if (a.tipo == TTipoAjuste::Protegido || a.tipo == TTipoAjuste::ProtegidoUU) e->setEchoMode(QLineEdit::Password);
            // The database path is reported once editing is finished, not at each keystroke, so
            // the controller does not react to half a path.
            if (control == "edRutaBDQuiltoERPPrestaShop") {
                connect(e, &QLineEdit::editingFinished, this, [this, control, e] { Cambio(control, e->text().toStdString()); });
            } else {
                // textEdited is raised for typing only, not for setText, so a refresh does not
                // come back as an edit.
                connect(e, &QLineEdit::textEdited, this,
                        [this, control](const QString& t) { Cambio(control, t.toStdString()); });
            }
            w = e;
            break;
        }
    }
    w->setObjectName(Q(control));
    // From here on Refrescar, Habilitar and Mostrar can reach the widget by its control name.
    FControles[control] = w;
    return w;
}

// Builds a page in two parts: first a form with the table's settings for that page, then the
// buttons, lists and logs that belong to it alone. The page scrolls as a whole, and the caller's
// stack takes ownership of it.
QWidget* TFPrestaShopConfig::ConstruirPagina(int pagina) {
    auto* marco = new QScrollArea;
    marco->setWidgetResizable(true);
    auto* contenido = new QWidget;
    auto* v = new QVBoxLayout(contenido);
    auto* titulo = new QLabel("<b>" + QString::fromUtf8(kTitulos[pagina]) + "</b>");
    v->addWidget(titulo);
    if (pagina == 4) {
        auto* aviso = new QLabel(QStringLiteral("Esta sección es crítica, si no estás segur@ de cómo debes proceder, "
                                                "consulta previamente con dpto. de soporte."));
        aviso->setStyleSheet("color: red");
        aviso->setWordWrap(true);
        v->addWidget(aviso);
    }
    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    v->addLayout(form);
    for (const auto& a : TablaAjustes::Tabla()) {
        // Settings of other pages are passed over, and so are those without a control name or with
        // a dot in it; they get no widget here. The rest appear in the order of the table.
        if (PaginaDe(a.pagina) != pagina || a.control.empty() || a.control.find('.') != std::string::npos) continue;
        QWidget* w = Editor(a);
        // A check box carries its caption itself and takes the whole row, so it has no entry in
        // FEtiquetas.
        if (a.tipo == TTipoAjuste::Flag || a.tipo == TTipoAjuste::Booleano) {
            form->addRow(w);
        } else {
            auto* l = new QLabel(Q(a.etiqueta));
            l->setTextFormat(Qt::PlainText);
            // Keeping the label lets it be disabled, hidden or renamed together with its editor.
            FEtiquetas[a.control] = l;
            form->addRow(l, w);
        }
    }
    // This helper and the next capture by reference, which works because they run only while the
    // page is being built. The signal handlers run later and therefore capture this and copies.
    auto fila = [&](std::initializer_list<QWidget*> ws) {
        auto* h = new QHBoxLayout;
        for (QWidget* w : ws) h->addWidget(w);
        h->addStretch();
        v->addLayout(h);
    };
    // Only widgets passed through here can be reached by name; a button left out of it keeps its
    // state whatever Habilitar or Mostrar is told.
    auto registrar = [&](QWidget* w) {
        FControles[w->objectName().toStdString()] = w;
        return w;
    };
    switch (pagina) {
        case 0: {
            auto* examinar = Boton(contenido, "btnExaminarBD", QStringLiteral("Examinar..."));
            connect(examinar, &QPushButton::clicked, this, [this] {
                const QString f = QFileDialog::getOpenFileName(
                    this, QStringLiteral("Elige base de datos"), {},
                    QStringLiteral("Base de datos Firebird (*.fdb);;Base de datos Interbase (*.ib *.gdb);;Todos los "
                                   "Archivos (*)"));
                // An empty name means that the file dialog was cancelled, and the current path is
                // kept.
                if (f.isEmpty()) return;
                // The path goes to the controller, not to the line edit, so Refrescar is needed to
                // show it along with whatever else changed.
                Cambio("edRutaBDQuiltoERPPrestaShop", f.toStdString());
                Refrescar();
            });
            fila({examinar});
            v->addWidget(new QLabel(QStringLiteral("Stock de almacén a exportar:")));
            FAlmacenes = new QListWidget;
            FAlmacenes->setObjectName("clAlmacenesExportar");
            registrar(FAlmacenes);
            connect(FAlmacenes, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
                // itemChanged is also raised while Refrescar fills the list, hence the test. The
                // row number identifies the warehouse, so the list has to keep the controller's
                // order.
                if (!FCargando) FControlador->MarcarAlmacen(FAlmacenes->row(it), it->checkState() == Qt::Checked);
            });
            v->addWidget(FAlmacenes);
            break;
        }
        case 1: {
            auto* test = Boton(contenido, "btnTestConexion", QStringLiteral("Test conexión"));
            auto* login = Boton(contenido, "btnTestLoginWp", QStringLiteral("Test login"));
            registrar(login);
            connect(test, &QPushButton::clicked, this, [this] { FPruebas->TestConexion(); });
            connect(login, &QPushButton::clicked, this, [this] { FPruebas->TestLoginWP(); });
            fila({test, login});
            break;
        }
        case 2: {
            auto* grupos = Boton(contenido, "btnBuscarGrupos", QStringLiteral("Buscar grupos..."));
            registrar(grupos);
            connect(grupos, &QPushButton::clicked, this, [this] { FControlador->ElegirGrupo(); });
            fila({grupos});
            v->addWidget(new QLabel(QStringLiteral("* Se creará un precio específico/por rol por artículo/combinacion "
                                                   "para el grupo de clientes especificado.")));
            break;
        }
        case 3: {
            auto* cliente = Boton(contenido, "bbClienteDefecto", QStringLiteral("Cliente..."));
            auto* concepto = Boton(contenido, "bbConceptoCobro", QStringLiteral("Concepto..."));
            auto* tipo = Boton(contenido, "bTipoVentaDefecto", QStringLiteral("Tipo de venta..."));
            registrar(cliente);
            connect(cliente, &QPushButton::clicked, this, [this] { FControlador->ElegirClienteDefecto(); });
            connect(concepto, &QPushButton::clicked, this, [this] { FControlador->ElegirConceptoCobro(); });
            connect(tipo, &QPushButton::clicked, this, [this] { FControlador->ElegirTipoVenta(); });
            fila({cliente, concepto, tipo});
            FEstados = new QTreeWidget;
            FEstados->setObjectName("lvEstadosPedidos");
            FEstados->setHeaderLabels({QStringLiteral("ID Estados Aceptados"), QStringLiteral("Descripción")});
            FEstados->setRootIsDecorated(false);
            AnchoTitulos::Mantener(*FEstados->header());
            registrar(FEstados);
            v->addWidget(FEstados);
            auto* anadir = Boton(contenido, "btnAnadirEstado", QStringLiteral("Añadir estado"));
            auto* eliminar = Boton(contenido, "btnEliminarEstado", QStringLiteral("Eliminar estado"));
            registrar(anadir);
            registrar(eliminar);
            connect(anadir, &QPushButton::clicked, this, [this] { FControlador->AnadirEstado(); });
            connect(eliminar, &QPushButton::clicked, this, [this] {
                const auto sel = FEstados->selectedItems();
                // Without exactly one selected row nothing is removed. The row's position is what
                // the controller receives, which relies on Refrescar having added the states in
                // its order.
                if (sel.size() == 1) FControlador->EliminarEstado(FEstados->indexOfTopLevelItem(sel[0]));
            });
            fila({anadir, eliminar});
            FEstadosWC = new QListWidget;
            FEstadosWC->setObjectName("clEstadosPedidosWP");
            registrar(FEstadosWC);
            connect(FEstadosWC, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
                // The same guard as for the warehouses: ticks set by a refresh are not user
                // changes.
                if (!FCargando) FControlador->MarcarEstadoWC(FEstadosWC->row(it), it->checkState() == Qt::Checked);
            });
            v->addWidget(FEstadosWC);
            break;
        }
        case 5: {
            auto* noip = Boton(contenido, "btnoip", QStringLiteral("Actualizar ahora"));
            connect(noip, &QPushButton::clicked, this, [this] { FAvisos->ActualizarNoIp(); });
            fila({noip});
            v->addWidget(new QLabel(QStringLiteral("* Recuerde revisar la configuración de su red interna para "
                                                   "redirigir los puertos necesarios a este equipo. ")));
            break;
        }
        case 6: {
            auto* auto_ = Boton(contenido, "btSMTPAutoconfig", QStringLiteral("Autoconfigurar SMTP"));
            auto* probar = Boton(contenido, "btProbar", QStringLiteral("Probar"));
            connect(auto_, &QPushButton::clicked, this, [this] {
                // The call runs in this thread and blocks the window meanwhile, so the wait cursor
                // is set before it and taken back afterwards.
                QApplication::setOverrideCursor(Qt::WaitCursor);
                FAvisos->AutoconfigurarSMTP();
                QApplication::restoreOverrideCursor();
            });
            connect(probar, &QPushButton::clicked, this, [this] { FAvisos->ProbarCorreo(); });
            fila({auto_, probar});
            auto* estado = new QLabel;
            estado->setObjectName("lbSMTPEstado");
            estado->setWordWrap(true);
            estado->setTextFormat(Qt::PlainText);
            // Hidden until Mostrar is called with its name.
            estado->hide();
            registrar(estado);
            // Entered in both maps: FControles makes it known as a widget, and FEtiquetas is where
            // Etiqueta looks for the label whose text it sets.
            FEtiquetas["lbSMTPEstado"] = estado;
            v->addWidget(estado);
            break;
        }
        case 7: {
            v->addWidget(new QLabel(QStringLiteral("* Solamente se recomienda modificar este valor si en el test de la "
                                                   "tienda online existe algún error.")));
            auto* grupo = new QGroupBox(QStringLiteral("Test tienda online"));
            auto* g = new QVBoxLayout(grupo);
            FLogTest = new QPlainTextEdit;
            FLogTest->setObjectName("mTestWeb");
            FLogTest->setReadOnly(true);
            g->addWidget(FLogTest);
            FProgresoTest = new QProgressBar;
            FProgresoTest->setObjectName("pbTestWeb");
            // The seven steps have to match the total that Progreso checks for; with another total
            // the bar would not move.
            FProgresoTest->setRange(0, 7);
            FProgresoTest->setValue(0);
            g->addWidget(FProgresoTest);
            auto* comenzar = Boton(grupo, "bTestWeb", QStringLiteral("Comenzar"));
            registrar(comenzar);
            connect(comenzar, &QPushButton::clicked, this, [this] { FPruebas->TestFuncionamiento(); });
            g->addWidget(comenzar);
            v->addWidget(grupo, 1);
            break;
        }
        case 8: {
            // Pairs each button with the method it runs, so that one loop can create and connect
            // them all.
            struct B {
                const char* nombre;
                const char* texto;
                void (TUtilidadesConfig::*accion)();
            };
            const B bs[] = {
                {"btnMarcarWeb", "Marcar artículos como web", &TUtilidadesConfig::MarcarArticulosWeb},
                {"btnDesmarcarWeb", "Desmarcar artículos como web", &TUtilidadesConfig::DesmarcarArticulosWeb},
                {"btnNoSincronizados", "Art. / Comb. como no sincronizados", &TUtilidadesConfig::MarcarNoSincronizados},
                {"btnComprobarProductos", "Comprobar asociación productos", &TUtilidadesConfig::ComprobarProductos},
                {"btnComprobarCombinaciones", "Comprobar asociación combinac.",
                 &TUtilidadesConfig::ComprobarCombinaciones},
                {"btnEliminarTarifasAdicionales", "Eliminar tarifas adicionales",
                 &TUtilidadesConfig::EliminarTarifasAdicionales},
            };
            auto* rejilla = new QGridLayout;
            int i = 0;
            for (const B& b : bs) {
                auto* boton = Boton(contenido, b.nombre, QString::fromUtf8(b.texto));
                registrar(boton);
                // The member pointer is copied because the table entry is gone by the time the
                // button is clicked.
                const auto accion = b.accion;
                connect(boton, &QPushButton::clicked, this, [this, accion] { ((*FUtilidades).*accion)(); });
                // Two buttons to a row: the fourth one, with i = 3, goes to row 1, column 1.
                rejilla->addWidget(boton, i / 2, i % 2);
                ++i;
            }
            v->addLayout(rejilla);
            v->addWidget(new QLabel(QStringLiteral("Log de acciones")));
            FLogUtilidades = new QPlainTextEdit;
            FLogUtilidades->setObjectName("mLogUtilidades");
            FLogUtilidades->setReadOnly(true);
            v->addWidget(FLogUtilidades, 1);
            break;
        }
        default: break;
    }
    v->addStretch();
    marco->setWidget(contenido);
    return marco;
}

// Copies the controller's whole state into the widgets; it reads nothing back from them. Edits
// already reported through Cambio survive, because they are part of that state.
void TFPrestaShopConfig::Refrescar() {
    // Stays raised until the last widget is filled, because setting checks, indexes and list items
    // raises the same signals as the user does.
    FCargando = true;
    auto& c = *FControlador;
    for (const auto& a : TablaAjustes::Tabla()) {
        QWidget* w = Control(a.control);
        // The table also holds settings for which no page made a widget.
        if (!w) continue;
        const std::string& valor = c.Valor(a.control);
        if (auto* cb = qobject_cast<QCheckBox*>(w)) {
            cb->setChecked(valor == "1");
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // These boxes are emptied and filled again at each refresh, before the index is set,
            // because an index can select only an item that exists.
            if (a.lista) {
                combo->clear();
                // Two controls have lists of their own; any other list setting offers the
                // warehouses.
                const auto& items = a.control == "cbSeriePrestaShop" ? c.Series()
                                    : a.control == "cbStockExportar" ? c.OpcionesStockExportar()
                                                                     : c.Almacenes();
                for (const auto& i : items) combo->addItem(Q(i));
            }
            bool ok = false;
            const int i = QString::fromStdString(valor).toInt(&ok);
            // A number is taken as a position: with three items \"2\" selects the last one, while
            // \"3\" is out of range and leaves nothing selected. Text that is not a number can be
            // shown only by the editable box, which gets it back as typed.
            if (ok) combo->setCurrentIndex(i < combo->count() ? i : -1);
            else if (combo->isEditable()) combo->setEditText(Q(valor));
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText(Q(valor));
        }
    }
    if (FAlmacenes) {
        FAlmacenes->clear();
        for (size_t i = 0; i < c.Almacenes().size(); ++i) {
            auto* it = new QListWidgetItem(Q(c.Almacenes()[i]), FAlmacenes);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            // The marks are read by the same index as the names, so the two lists have to be
            // equally long.
            it->setCheckState(c.AlmacenesMarcados()[i] ? Qt::Checked : Qt::Unchecked);
        }
    }
    if (FEstados) {
        FEstados->clear();
        // The tree takes ownership of the item through its constructor, so the pointer is not
        // kept.
        for (const auto& [id, descripcion] : c.Estados()) new QTreeWidgetItem(FEstados, {Q(id), Q(descripcion)});
    }
    if (FEstadosWC) {
        FEstadosWC->clear();
        // The names are a fixed list of the class, and the marks belong to this controller;
        // position i links the two.
        for (size_t i = 0; i < TControladorConfig::NombresEstadosWC().size(); ++i) {
            auto* it = new QListWidgetItem(Q(TControladorConfig::NombresEstadosWC()[i]), FEstadosWC);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(c.EstadosWCMarcados()[i] ? Qt::Checked : Qt::Unchecked);
        }
    }
    FCargando = false;
}

void TFPrestaShopConfig::Informacion(const std::string& texto) { FInformacion->setText(Q(texto)); }

bool TFPrestaShopConfig::Pregunta(const std::string& texto) {
    // No is the default button, so pressing Enter without thinking does not confirm the action.
    return TCajaMensaje::Pregunta(this, windowTitle(), texto, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void TFPrestaShopConfig::Error(const std::string& texto) {
    TCajaMensaje::Error(this, QApplication::applicationName(), texto);
}

void TFPrestaShopConfig::Mensaje(const std::string& texto) {
    TCajaMensaje::Informacion(this, QApplication::applicationName(), texto);
}

void TFPrestaShopConfig::Progreso(int posicion, int total) {
    // The bar belongs to the shop test alone, which is recognised by its total of 7. Progress with
    // any other total leaves it as it is.
    if (FProgresoTest && total == 7) FProgresoTest->setValue(posicion);
    // A total of 0 clears the information line.
    if (total == 0) FInformacion->clear();
}

// Switches a widget and its label together. Either may be absent, and an unknown name does
// nothing.
void TFPrestaShopConfig::Habilitar(const std::string& grupo, bool habilitado) {
    if (QWidget* w = Control(grupo)) w->setEnabled(habilitado);
    if (auto it = FEtiquetas.find(grupo); it != FEtiquetas.end()) it->second->setEnabled(habilitado);
}

// Hides the label along with the editor, since a label left behind would stand beside an empty
// space in the form.
void TFPrestaShopConfig::Mostrar(const std::string& control, bool visible) {
    if (QWidget* w = Control(control)) w->setVisible(visible);
    if (auto it = FEtiquetas.find(control); it != FEtiquetas.end()) it->second->setVisible(visible);
}

void TFPrestaShopConfig::Etiqueta(const std::string& control, const std::string& texto) {
    // Check boxes are not in this map, so their captions cannot be changed from here.
    if (auto it = FEtiquetas.find(control); it != FEtiquetas.end()) it->second->setText(Q(texto));
}

void TFPrestaShopConfig::LogTest(const std::string& linea, bool vaciar) {
    if (!FLogTest) return;
    // Clearing and writing exclude each other: with vaciar set, the line passed along is not
    // shown.
    if (vaciar) FLogTest->clear();
    else FLogTest->appendPlainText(Q(linea));
}

void TFPrestaShopConfig::LogUtilidades(const std::string& linea) {
    if (FLogUtilidades) FLogUtilidades->appendPlainText(Q(linea));
}

// Lets the window repaint and handle clicks while work is running in this thread, so handlers can
// run before this returns.
void TFPrestaShopConfig::ProcesarEventos() { QCoreApplication::processEvents(); }

std::optional<std::string> TFPrestaShopConfig::PedirTexto(const std::string& titulo, const std::string& etiqueta,
                                                          const std::string& actual) {
    bool ok = false;
    const QString t = QInputDialog::getText(this, Q(titulo), Q(etiqueta), QLineEdit::Normal, Q(actual), &ok);
    // Nothing is returned on Cancel, which the caller can tell apart from an empty text confirmed
    // with OK.
    if (!ok) return std::nullopt;
    return t.trimmed().toStdString();
}

// The ERP's search dialogs; a cancelled search keeps the field as it was.
std::optional<std::string> TFPrestaShopConfig::ElegirCliente(const std::string& actual) {
    int codigo = 1;
    // The current code is where the search starts. A text such as \"abc\" makes std::stoi throw,
    // and the search then starts from 1; the same happens with a number too large for an int.
    try { codigo = std::stoi(actual); } catch (const std::exception&) {}
    if (!FBuscarCliente::BuscarCliente(FDm, codigo, this)) return std::nullopt;
    // The search writes the chosen code into the variable it was given, so the starting value is
    // returned only if the user confirms it.
    return std::to_string(codigo);
}

std::optional<std::string> TFPrestaShopConfig::ElegirConcepto(const std::string& actual) {
    int codigo = 1;
    // As with the customer, an unreadable code falls back to 1 instead of stopping the search.
    try { codigo = std::stoi(actual); } catch (const std::exception&) {}
    if (!FBuscarConceptoCartera::BuscarConceptoCartera(FDm, "C", codigo, this)) return std::nullopt;
    return std::to_string(codigo);
}

std::optional<std::string> TFPrestaShopConfig::ElegirTipoVenta(const std::string& actual) {
    // The sale type's code stays text and is not converted, so it comes back exactly as the search
    // wrote it.
    std::string codigo = actual;
    if (!FBuscarTipoVenta::BuscarTipoVenta(FDm, codigo, this)) return std::nullopt;
    return codigo;
}

// The shop's lists, picked from a dialog made for each use; freeing it
// cancels and joins a load still running.
std::optional<std::string> TFPrestaShopConfig::ElegirGrupo(const std::string&) {
    TFPrestaShopBusquedaGenerica d(FDm, 11, this);
    // OK alone is not enough: with no row to take, Eleccion() is empty and the group stays as it
    // was.
    if (d.exec() != QDialog::Accepted || !d.Eleccion()) return std::nullopt;
    return std::to_string(d.Eleccion()->Id);
}

std::optional<std::pair<std::string, std::string>> TFPrestaShopConfig::ElegirEstado() {
    TFPrestaShopBusquedaGenerica d(FDm, 8, this);
    if (d.exec() != QDialog::Accepted || !d.Eleccion()) return std::nullopt;
    // Both parts are copied out of the dialog before it is destroyed at the end of this function.
    // The name goes along with the id because the list of states shows the two side by side.
    return std::make_pair(std::to_string(d.Eleccion()->Id), d.Eleccion()->Nombre);
}
