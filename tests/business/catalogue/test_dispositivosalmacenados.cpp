// Printers and kitchen displays stored and read back: the room rule, the
// defaults of a new device, switches stored as numbers, the finished hours
// and fonts of a display, and a cleared device that keeps nothing of the
// one held before.
#include <gtest/gtest.h>

#include "business/catalogue/Impresora.h"
#include "business/catalogue/MonitorCocina.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// The database comes first because the query and the statement are created from it while the
// members are being initialised.
class DispositivosAlmacenadosTest : public ::testing::Test {
protected:
    TestDatabase t_;
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();
};

TEST_F(DispositivosAlmacenadosTest, PrinterRoomIsNullUnlessPositiveAndReadsBack) {
    struct Caso {
        const char* codigo;
        int32_t salon;
        const char* almacenado;  // SALON_ as stored, "" for NULL
        int32_t leido;
    };
    // Rooms 0 and -3 are both stored as NULL and load as 0, so the negative number is lost in the
    // round trip; 7 is stored and read back unchanged.
    for (const Caso& c : {Caso{"CERO", 0, "", 0}, Caso{"NEG", -3, "", 0}, Caso{"SALA", 7, "7", 7}}) {
        SCOPED_TRACE(c.codigo);
        TImpresora p;
        p.SetCodigo(c.codigo);
        p.SetDescripcion("Barra");
        p.SetSalon(c.salon);
        ASSERT_EQ(p.Insertar(*s_), 1);
        // Inserting lowers all three switches, including the loaded one, so an inserted printer
        // does not count as loaded.
        EXPECT_TRUE(!p.GetNuevo() && !p.GetCargado() && !p.GetModificado());
        EXPECT_EQ(t_.Scalar(std::string("SELECT COALESCE(CAST(SALON_ AS VARCHAR(10)), '') FROM IMPRESORA "
                                        "WHERE CODIMPRE_ = '") + c.codigo + "'"),
                  c.almacenado);
        // A separate object is used for reading, so the values checked below come from the row and
        // not from what was set on p.
        TImpresora leida;
        leida.SetCodigo(c.codigo);
        ASSERT_EQ(leida.Cargar(*q_), 1);
        EXPECT_EQ(leida.GetSalon(), c.leido);
        // a new printer's defaults go to the row and come back
        EXPECT_EQ(leida.GetCopiasTicket(), 1);
        EXPECT_EQ(leida.GetSecuenciaCajon(), "27,112,48,25,255");
        EXPECT_EQ(leida.GetSecuenciaCortePapel(), "29,86,48");
        EXPECT_FALSE(leida.GetAbrirCajonCierreTicket());
        EXPECT_FALSE(leida.GetCortarPapelFinTicket());
        EXPECT_EQ(leida.GetDescripcion(), "Barra");
    }
}

TEST_F(DispositivosAlmacenadosTest, PrinterUpdateRewritesEveryColumnAndSwitchesAreStoredAsOne) {
    // Written by SQL so that a switch can hold 2, a value the class itself does not write. It
    // loads as true and the update below turns it into 1.
    t_.Exec("INSERT INTO IMPRESORA (CODIMPRE_, DESCICOM, COPIASTICKET, ABRIRCAJONCIERRETICKET, "
            "CORTARPAPELFINTICKET, SALON_) VALUES ('P1', 'Caja', 1, 2, 0, 4);");
    TImpresora p;
    p.SetCodigo("P1");
    ASSERT_EQ(p.Cargar(*q_), 1);
    EXPECT_TRUE(p.GetAbrirCajonCierreTicket());  // 2 is not 0
    EXPECT_EQ(p.GetSalon(), 4);
    // Index 0 ends up in FMTTICKET and the last index in FMTCITA, so the order of the formats is
    // tied to the columns and cannot be changed freely.
    p.SetFormato(0, "ticket.fr3");
    p.SetFormato(TImpresora::NumFormatos - 1, "cita.fr3");
    p.SetFmtCecaBank("ceca.fr3");
    p.SetCopiasTicket(3);
    p.SetCortarPapelFinTicket(true);
    p.SetImpSistema("EPSON TM");
    // Takes the printer out of room 4. The update must write NULL here, not 0 and not the old
    // room.
    p.SetSalon(0);
    ASSERT_EQ(p.Actualizar(*s_), 1);
    EXPECT_TRUE(p.GetCargado());
    EXPECT_EQ(t_.Scalar("SELECT ABRIRCAJONCIERRETICKET || '/' || CORTARPAPELFINTICKET || '/' || COPIASTICKET || "
                        "'/' || FMTTICKET || '/' || FMTCITA || '/' || FMTCECABANK || '/' || IMPSISTEMA || '/' || "
                        "COALESCE(CAST(SALON_ AS VARCHAR(10)), 'NULL') FROM IMPRESORA WHERE CODIMPRE_ = 'P1'"),
              "1/1/3/ticket.fr3/cita.fr3/ceca.fr3/EPSON TM/NULL");

    TImpresora otra;
    otra.SetCodigo("NOHAY");
    // Updating a code that is not stored reports 0 rows and raises no error, so a caller has to
    // check the result.
    EXPECT_EQ(otra.Actualizar(*s_), 0);
    // the key is the database's: a second insert of a code is refused
    EXPECT_ANY_THROW(p.Insertar(*s_));
}

TEST_F(DispositivosAlmacenadosTest, ClearedPrinterInsertsNothingOfTheOneBefore) {
    TImpresora p;
    p.SetCodigo("A");
    p.SetPuertoCajon("COM2");
    // Index 3 belongs to FMTRESUMENTICKET, the column read after clearing.
    p.SetFormato(3, "resumen.fr3");
    p.SetCopiasTicket(4);
    p.SetSecuenciaCajon("1,2");
    p.SetAbrirCajonCierreTicket(true);
    p.SetSalon(9);
    // The same object is reused on purpose: a field that Limpiar forgot would reach row B. Copies
    // and the drawer sequence return to their defaults of 1 and 27,112,48,25,255, and the room to
    // none.
    p.Limpiar();
    EXPECT_TRUE(p.GetNuevo());
    p.SetCodigo("B");
    ASSERT_EQ(p.Insertar(*s_), 1);
    EXPECT_EQ(t_.Scalar("SELECT COALESCE(PUERTOCAJON, '') || '/' || COALESCE(FMTRESUMENTICKET, '') || '/' || "
                        "COPIASTICKET || '/' || SECUENCIACAJON || '/' || ABRIRCAJONCIERRETICKET || '/' || "
                        "COALESCE(CAST(SALON_ AS VARCHAR(10)), 'NULL') FROM IMPRESORA WHERE CODIMPRE_ = 'B'"),
              "//1/27,112,48,25,255/0/NULL");
}

TEST_F(DispositivosAlmacenadosTest, DisplayRoundTripFinishedHoursAndFonts) {
    TMonitorCocina m;
    m.SetCodigo("M1");
    m.SetDescripcion("Cocina");
    m.SetModo(2);
    m.SetTipoAviso(3);
    m.SetPathSonidoAviso("/snd/bell.wav");
    m.SetTextoTTSAviso("Pedido");
    m.SetMaxTiempoPreparacion(25);
    m.SetIdxVoice(2);
    m.SetAnchoComanda(300);
    // Name, colour, size and four style switches, with one style on so that the reload can show it
    // is dropped.
    TFuente negrita{"Verdana", 255, 14, true, false, false, false};
    m.SetFuenteContenido(negrita);
    m.SetSalon(0);
    ASSERT_EQ(m.Insertar(*s_), 1);
    // The header font was not set, so its default Arial is stored, next to the Verdana 14 given
    // for the content.
    EXPECT_EQ(t_.Scalar("SELECT COALESCE(CAST(SALON_ AS VARCHAR(10)), 'NULL') || '/' || HEADERFONTNAME || '/' || "
                        "CONTENTFONTNAME || '/' || CONTENTFONTSIZE FROM MONITORCOCINA"),
              "NULL/Arial/Verdana/14");

    TMonitorCocina leido;
    leido.SetCodigo("M1");
    ASSERT_EQ(leido.Cargar(*q_), 1);
    EXPECT_EQ(leido.GetModo(), 2);
    EXPECT_EQ(leido.GetTipoAviso(), 3);
    EXPECT_EQ(leido.GetPathSonidoAviso(), "/snd/bell.wav");
    EXPECT_EQ(leido.GetTextoTTSAviso(), "Pedido");
    EXPECT_EQ(leido.GetMaxTiempoPreparacion(), 25);
    EXPECT_EQ(leido.GetIdxVoice(), 2);
    EXPECT_EQ(leido.GetAnchoComanda(), 300);
    EXPECT_EQ(leido.GetSalon(), 0);
    // The expected font keeps Verdana, 255 and 14 and loses just its styles; comparing with
    // negrita itself would fail.
    TFuente sinEstilo = negrita;
    sinEstilo.SinEstilo();  // styles are not stored
    EXPECT_EQ(leido.GetFuenteContenido(), sinEstilo);

    // stored finished hours below 1, or none, load as 4; an empty or missing
    // font name keeps the default font whatever colour and size the row holds
    struct Caso {
        const char* ultHora;
        const char* fuente;
        int16_t hora;
    };
    // The first three cases fall back to 4 and the last keeps its 6, so the rule replaces unusable
    // hours without capping valid ones.
    for (const Caso& c : {Caso{"0", "''", 4}, Caso{"-2", "NULL", 4}, Caso{"NULL", "''", 4}, Caso{"6", "''", 6}}) {
        SCOPED_TRACE(std::string(c.ultHora) + " " + c.fuente);
        // No WHERE is needed because this test stores a single display. Colour 255 and size 30 are
        // set so that they would show up if the load took them without a font name.
        t_.Exec(std::string("UPDATE MONITORCOCINA SET ULTHORAFINAL = ") + c.ultHora + ", HEADERFONTNAME = " +
                c.fuente + ", HEADERFONTCOLOR = 255, HEADERFONTSIZE = 30;");
        // The same object is loaded in each pass, so a load must overwrite what it held, including
        // the header font.
        ASSERT_EQ(leido.Cargar(*q_), 1);
        EXPECT_EQ(leido.GetUltHoraFinal(), c.hora);
        EXPECT_EQ(leido.GetFuenteCabecera().Nombre, "Arial");
        EXPECT_EQ(leido.GetFuenteCabecera().Tamano, 11);
        EXPECT_EQ(leido.GetFuenteCabecera().Color, TMonitorCocina::ColorTextoVentana);
    }

    // The display was stored with no room; a positive number now replaces the NULL, and hour 8 is
    // written as given.
    leido.SetSalon(5);
    leido.SetUltHoraFinal(8);
    ASSERT_EQ(leido.Actualizar(*s_), 1);
    EXPECT_EQ(t_.Scalar("SELECT SALON_ || '/' || ULTHORAFINAL FROM MONITORCOCINA"), "5/8");
    TMonitorCocina nada;
    nada.SetCodigo("NO");
    EXPECT_EQ(nada.Actualizar(*s_), 0);
}

TEST_F(DispositivosAlmacenadosTest, DisplayCopyKeepsEverySettingAndClearKeepsNone) {
    TMonitorCocina m;
    m.SetCodigo("M2");
    m.SetMaxTiempoPreparacion(40);
    m.SetIdxVoice(3);
    m.SetAnchoComanda(320);
    TMonitorCocina copia;
    // These three settings are given values other than their defaults, so one that Asignar left
    // out would show up in the copy.
    copia.Asignar(m);
    EXPECT_EQ(copia.GetMaxTiempoPreparacion(), 40);
    EXPECT_EQ(copia.GetIdxVoice(), 3);
    EXPECT_EQ(copia.GetAnchoComanda(), 320);

    m.Limpiar();
    EXPECT_EQ(m.GetMaxTiempoPreparacion(), 0);
    EXPECT_EQ(m.GetIdxVoice(), 0);
    // The order width goes back to its default of 270 and not to 0, unlike the preparation time
    // and the voice.
    EXPECT_EQ(m.GetAnchoComanda(), 270);
}

}  // namespace
