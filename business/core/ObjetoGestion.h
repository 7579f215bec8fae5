#pragma once
// The root of every master-data business object: one object stands for one
// row of one ERP table, identified by a key. It fixes the calling protocol
// that all of them share: the virtual operations below, three state flags
// with a fixed meaning after each operation, and database work done only
// through the query and statement objects that the caller hands in (already
// bound to a database and a transaction; the caller commits or rolls back).
#include <cstdint>
#include <string>

#include "platform/db/Query.h"
#include "platform/rtl/Variant.h"

class TObjetoGestion {
public:
    TObjetoGestion() = default;
    virtual ~TObjetoGestion() = default;
    TObjetoGestion(const TObjetoGestion&) = default;
    TObjetoGestion& operator=(const TObjetoGestion&) = default;

    // Navigation over the browse dataset (see SetDataSet); they take the key
    // only, the caller then calls Cargar.
    virtual void Localizar();
    virtual bool BuscarPrimero();
    virtual bool Siguiente();
    virtual bool Anterior();
    virtual bool Primero();
    virtual bool Ultimo();

    // Resets every field to its default; new set, modified and loaded clear.
    virtual void Limpiar() = 0;
    // The next free code: an integer or a text, or null for a compound key.
    virtual rtl::Variant SiguienteCodigo(db::Query& query);
    // Reads the fields of the dataset's current row; columns the row does not
    // have leave their fields unchanged.
    virtual void LeerDeDataSet(db::Query& dataset) = 0;
    virtual bool Existe(db::Query& query);
    virtual int Insertar(db::Statement& statement);
    virtual int Cargar(db::Query& query);
    virtual int Eliminar(db::Statement& statement);
    virtual int Actualizar(db::Statement& statement);
    virtual rtl::Variant GetClave();
    virtual void SetClave(const rtl::Variant& clave);
    virtual std::string TextoDescripcion();
    virtual std::string TextoSecundario();

    void SetNuevo(bool v) { FNuevo = v; }
    void SetModificado(bool v) { FModificado = v; }
    void SetCargado(bool v) { FCargado = v; }
    bool GetNuevo() const { return FNuevo; }
    bool GetModificado() const { return FModificado; }
    bool GetCargado() const { return FCargado; }

    // The rows navigated over; borrowed, never freed.
    void SetDataSet(db::Query* dataset) { FDataSet = dataset; }
    db::Query* GetDataSet() const { return FDataSet; }

    const std::string& GetTabla() const { return FTabla; }
    const std::string& GetCamposClave() const { return FCamposClave; }
    bool GetCodigoNumerico() const { return FCodigoNumerico; }
    uint16_t GetLongitudCodigo() const { return FLongitudCodigo; }
    const std::string& GetCaption() const { return FCaption; }
    const std::string& GetTipo() const { return FTipo; }
    const std::string& GetCID() const { return FCID; }

    // The CPU time (of the calling threads, in nanoseconds) and the number of
    // the walks for a first free numeric code since the process started: the
    // ERP's numbering walks every code stored below the first gap, a cost
    // that grows with the rows. The job benchmark shows it apart.
    struct CosteCodigosLibres {
        uint64_t busquedas = 0;
        uint64_t cpuNs = 0;
    };
    static CosteCodigosLibres CosteBusquedaCodigosLibres();

protected:
    // The first whole number from `desde` that no row of `tabla` holds in
    // `clave`: the server walks the key's index in order from `desde` to
    // `hasta` and stops at the first gap, instead of sending every code.
    // hasta + 1 when every number of the range is taken. `tabla` and
    // `clave` are names of this program, never input.
    static int64_t PrimerCodigoNumericoLibre(db::Query& query, const std::string& tabla,
                                             const std::string& clave, int64_t desde, int64_t hasta);
    // Reports a failure of a base operation through the process reporter
    // under the title "Error"; the service's reporter never waits.
    void ReportarError(const std::string& texto, const std::string& detalle) const;

    db::Query* FDataSet = nullptr;
    bool FNuevo = true;
    bool FModificado = false;
    bool FCargado = false;
    int32_t FEntero1 = 0;  // reserved for subclasses
    int32_t FEntero2 = 0;  // reserved for subclasses
    std::string FTabla;          // the ERP table that stores the object
    std::string FCamposClave;    // key column, or key columns separated by ";"
    bool FCodigoNumerico = false;
    uint16_t FLongitudCodigo = 0;  // longest code text, for text codes
    std::string FCaption;        // the kind's display name, used in error reports
    std::string FTipo;           // short upper-case identifier of the kind
    std::string FCID;
    // Reference data that an order import only reads (packs, payment
    // methods): its existence check and load may take the rows a pass keeps
    // (db::Query::OpenReference).
    bool FLecturaReferencia = false;

private:
    rtl::Variant SiguienteCodigoNumerico(db::Query& query, const std::string& tabla, const std::string& clave);
    rtl::Variant SiguienteCodigoTexto(db::Query& query, const std::string& tabla, const std::string& clave);
};
