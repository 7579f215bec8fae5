// The list interface and the two small owning lists: what they free, what
// they count, and destruction through the interface.
#include <gtest/gtest.h>

#include <stdexcept>

#include "business/sales/ConjuntoDocsVenta.h"
#include "business/staff/ConjuntoPermisos.h"
#include "business/sales/DocumentoVenta.h"
#include "business/masterdata/Familia.h"
#include "business/catalogue/SubFamilia.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// An entry that counts its destructions.
class TEntradaContada : public TObjetoGestion {
public:
    // The counter is held by reference, so it has to outlive the list: the tests declare it before
    // the list that owns the entries.
    explicit TEntradaContada(int& destruidas) : destruidas_(destruidas) {}
    ~TEntradaContada() override { ++destruidas_; }
    void Limpiar() override {}
    void LeerDeDataSet(db::Query&) override {}

private:
    int& destruidas_;
};

// The same counter for sales documents. The operations are stubs that touch no database, which
// leaves destruction as the only behaviour under test.
class TDocumentoContado : public TDocumentoVenta {
public:
    explicit TDocumentoContado(int& destruidos) : destruidos_(destruidos) {}
    ~TDocumentoContado() override { ++destruidos_; }
    int Eliminar(db::Statement&) override { return 0; }
    int Actualizar(db::Statement&) override { return 0; }
    int Insertar(db::Statement&) override { return 0; }
    int Cargar(db::Query&) override { return 0; }
    void LimpiarLineas() override {}
    std::string Titulo() override { return ""; }
    void LeerDeDataSet(db::Query&) override {}
    bool Existe(db::Query&) override { return false; }
    int CargarLineas(db::Query&) override { return 0; }
    int EliminarLineas(db::Statement&) override { return 0; }

private:
    int& destruidos_;
};

// A null entry is accepted and keeps its position, so the number of elements is not the number of
// objects.
TEST(ConjuntoPermisosTest, ClearFreesEveryEntryAndCountsEmptyPositions) {
    int destruidas = 0;
    TConjuntoPermisos permisos;
    permisos.Agregar(std::make_unique<TEntradaContada>(destruidas));
    permisos.Agregar(nullptr);
    permisos.Agregar(std::make_unique<TEntradaContada>(destruidas));
    EXPECT_EQ(permisos.GetNumElementos(), 3);
    EXPECT_EQ(permisos.GetElemento(1), nullptr);

    // The result counts positions, 3, while only the two real entries are destroyed.
    EXPECT_EQ(permisos.Limpiar(), 3);
    EXPECT_EQ(destruidas, 2);
    EXPECT_EQ(permisos.GetNumElementos(), 0);
    // Clearing again finds nothing, and the unchanged counter shows that no entry is freed twice.
    EXPECT_EQ(permisos.Limpiar(), 0);
    EXPECT_EQ(destruidas, 2);
}

TEST(ConjuntoPermisosTest, ElementsByIndexAndOutOfRange) {
    int destruidas = 0;
    TConjuntoPermisos permisos;
    auto entrada = std::make_unique<TEntradaContada>(destruidas);
    // The address is taken before the move, because afterwards entrada is null and the list owns
    // the object.
    TObjetoGestion* primera = entrada.get();
    permisos.Agregar(std::move(entrada));
    EXPECT_EQ(permisos.GetElemento(0), primera);
    EXPECT_EQ(permisos.GetNumElementos(), 1);  // taking an item does not remove it
    EXPECT_THROW(permisos.GetElemento(1), std::out_of_range);
    EXPECT_THROW(permisos.GetElemento(-1), std::out_of_range);
}

TEST(ConjuntoPermisosTest, LoadsNothingAndDestructionFreesEntries) {
    TestDatabase t(TestDatabase::Kind::Empty);
    auto q = t.NewQuery();
    int destruidas = 0;
    {
        auto permisos = std::make_unique<TConjuntoPermisos>();
        permisos->Agregar(std::make_unique<TEntradaContada>(destruidas));
        EXPECT_EQ(permisos->Cargar(*q), 0);
        // Cargar neither adds entries nor drops those already there.
        EXPECT_EQ(permisos->GetNumElementos(), 1);
        EXPECT_EQ(permisos->GetPerfil(), nullptr);
        // Ownership passes to a pointer of the interface type, and the block's end deletes the
        // list through it. The entry is freed only if that delete reaches the list's own
        // destructor, which the count after the block confirms.
        std::unique_ptr<TConjuntoBaseClass> interfaz(permisos.release());
    }
    EXPECT_EQ(destruidas, 1);
}

TEST(ConjuntoDocsVentaTest, ClearAndDestructionFreeEveryDocument) {
    int destruidos = 0;
    {
        TConjuntoDocsVenta docs;
        EXPECT_EQ(docs.Limpiar(), 0);
        docs.Agregar(std::make_unique<TDocumentoContado>(destruidos));
        docs.Agregar(nullptr);
        // As with permissions, the null position counts in the result but not among the destroyed.
        EXPECT_EQ(docs.Limpiar(), 2);
        EXPECT_EQ(destruidos, 1);
        EXPECT_EQ(docs.GetNumDocumentos(), 0);
        EXPECT_EQ(docs.Limpiar(), 0);
        // This document is left in the list, so the second destruction counted below can only come
        // from the list's destructor.
        docs.Agregar(std::make_unique<TDocumentoContado>(destruidos));
    }
    EXPECT_EQ(destruidos, 2);
}

// A family seen as a list loads and clears its subfamilies; seen as a
// business object it loads and clears itself.
TEST(FamiliaComoConjuntoTest, InterfaceIsBoundToTheSubfamilies) {
    TestDatabase t;
    t.Exec("INSERT INTO FAMILIA VALUES ('F1', 'Bebidas', '700', '600');"
           "INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE, CTACON, CTACON_COMPRAS) VALUES ('S2', 'F1', 'Vinos', '701', '601');"
           "INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE, CTACON, CTACON_COMPRAS) VALUES ('S1', 'F9', 'Otra', '702', '602');");
    auto q = t.NewQuery();
    auto familia = std::make_unique<TFamilia>();
    familia->SetCodigo("F1");
    // Two views of one object. Both interfaces have a Cargar and a Limpiar that do different work,
    // so the type of the reference decides which pair runs; swapping lista and objeto below would
    // change the meaning of the calls.
    TConjuntoBaseClass& lista = *familia;
    TObjetoGestion& objeto = *familia;

    EXPECT_EQ(lista.Cargar(*q), 2);
    EXPECT_EQ(familia->GetNombre(), "");  // the list load reads no family row
    EXPECT_EQ(lista.GetNumElementos(), 2);
    // The interface hands out the family's own subfamily object, not a copy.
    EXPECT_EQ(lista.GetElemento(0), familia->GetSubfamilia(0));
    EXPECT_THROW(lista.GetElemento(2), std::out_of_range);

    EXPECT_EQ(objeto.Cargar(*q), 1);
    EXPECT_EQ(familia->GetNombre(), "Bebidas");
    EXPECT_EQ(familia->GetNumSubfamilias(), 2);  // the object load keeps the list

    EXPECT_EQ(lista.Limpiar(), 2);
    EXPECT_EQ(familia->GetNumSubfamilias(), 0);
    EXPECT_EQ(familia->GetNombre(), "Bebidas");  // the list clear keeps the family

    // The list was emptied above, so it is filled again; otherwise the next check could not show
    // that clearing the object empties the list too.
    lista.Cargar(*q);
    objeto.Limpiar();
    EXPECT_EQ(familia->GetNumSubfamilias(), 0);
    EXPECT_EQ(familia->GetNombre(), "");
    EXPECT_TRUE(familia->GetNuevo());

    // Destroying through the list interface destroys the whole family.
    lista.Cargar(*q);
    // familia gives up ownership first, otherwise the same object would be deleted twice.
    std::unique_ptr<TConjuntoBaseClass> comoLista(familia.release());
    comoLista.reset();
}

}  // namespace
