#pragma once
// The public-administration centres of a customer that receives electronic
// invoices (FACE_CENTROS_ADMINISTRATIVOS, keyed by three text codes
// together): its accounting office (OC), managing body (OG) and processing
// unit (UT), each with a name and a postal address, and the proposing bodies
// attached to the combination (FACE_ORG_PROPONENTE). Every customer owns one
// and stores only the three codes in its own row.
//
// The protocol's single-key operations (SiguienteCodigo, Existe, GetClave,
// SetClave, the display texts) are the base's: a key of three codes has no
// single value.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/core/ObjetoGestion.h"
#include "business/masterdata/OrganoProponente.h"
#include "business/masterdata/Pais.h"
#include "business/masterdata/Provincia.h"

// One of the three units: its code (a third of the key), name and address.
struct TCentroAdministrativo {
    std::string Codigo;     // xx_CODIGO
    std::string Nombre;     // xx_NOMBRE
    std::string Direccion;  // xx_DIRECCION
    std::string CodPostal;  // xx_CODPOSTAL
    std::string Poblacion;  // xx_POBLACION
    TProvincia Provincia;   // xx_PROVINCIA (its code)
    TPais Pais;             // xx_PAIS (its code)
};

class TCentrosAdministrativos : public TObjetoGestion {
public:
    TCentrosAdministrativos();
    ~TCentrosAdministrativos() override;
    TCentrosAdministrativos(const TCentrosAdministrativos&) = delete;
    TCentrosAdministrativos& operator=(const TCentrosAdministrativos&) = delete;

    // Browsing by the three codes (columns oc_codigo, og_codigo, ut_codigo)
    // of the browse dataset; the caller loads the object afterwards.
    void Localizar() override;
    bool BuscarPrimero() override;
    bool Siguiente() override;
    bool Anterior() override;
    bool Primero() override;
    bool Ultimo() override;

    // Empty texts, provinces 0, countries 724, no proposing bodies; new set.
    void Limpiar() override;
    // Each xx_CODIGO, xx_NOMBRE, xx_DIRECCION, xx_POBLACION, xx_CODPOSTAL
    // (texts), xx_PROVINCIA and xx_PAIS (codes) only when the row has it.
    void LeerDeDataSet(db::Query& dataset) override;
    // The centre row of the three codes, then the six provinces and
    // countries and the proposing bodies, all on the same query; the rows
    // found (0 leaves every field as it was).
    int Cargar(db::Query& query) override;
    // Inserts the centre row, then the proposing bodies; the centre rows
    // inserted.
    int Insertar(db::Statement& statement) override;
    // Updates the centre row, then replaces its stored proposing bodies by
    // the held ones (also when no centre row matched); the centre rows
    // updated.
    int Actualizar(db::Statement& statement) override;
    // Deletes the centre row only; its proposing bodies stay.
    int Eliminar(db::Statement& statement) override;

    // Copies the three units and new copies of the proposing bodies; not the
    // flags.
    TCentrosAdministrativos& Asignar(const TCentrosAdministrativos& otro);

    // Replaces the held bodies by the stored ones of the three codes; the
    // rows read.
    int CargarOrganosProponentes(db::Query& query);
    void InsertarOrganosProponentes(db::Statement& statement);
    void EliminarOrganosProponentes(db::Statement& statement);
    int LimpiarOrganosProponentes();

    TCentroAdministrativo& GetOC() { return FOC; }
    TCentroAdministrativo& GetOG() { return FOG; }
    TCentroAdministrativo& GetUT() { return FUT; }
    const std::string& GetCodigoOC() const { return FOC.Codigo; }
    const std::string& GetCodigoOG() const { return FOG.Codigo; }
    const std::string& GetCodigoUT() const { return FUT.Codigo; }
    void SetCodigoOC(const std::string& v) { FOC.Codigo = v; }
    void SetCodigoOG(const std::string& v) { FOG.Codigo = v; }
    void SetCodigoUT(const std::string& v) { FUT.Codigo = v; }

    // The proposing bodies, owned by the list.
    std::vector<std::unique_ptr<TOrganoProponente>>& GetOrganosProponentes() { return FOrganos; }

private:
    void VincularClave(db::Command& c) const;
    bool LocalizarFila(db::Query& ds) const;
    void TomarCodigos(db::Query& ds);

    TCentroAdministrativo FOC;
    TCentroAdministrativo FOG;
    TCentroAdministrativo FUT;
    std::vector<std::unique_ptr<TOrganoProponente>> FOrganos;
};
