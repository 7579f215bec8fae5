#pragma once
// A salesperson or employee of the ERP (VENDEDOR): the person customers,
// documents, tills, shifts and due dates are attributed to. Every
// salesperson is also a user (login, password, PIN, tag, profile); its key
// is the user's salesperson code. It carries a commission table, two units
// of measure, a department, a province and a country.
#include <cstdint>
#include <memory>
#include <string>

#include "business/masterdata/Departamento.h"
#include "business/masterdata/Magnitud.h"
#include "business/masterdata/Pais.h"
#include "business/masterdata/Provincia.h"
#include "business/staff/TablaComision.h"
#include "business/staff/Usuario.h"
#include "platform/rtl/DateTime.h"

class TVendedor : public TUsuario {
public:
    TVendedor();
    ~TVendedor() override;
    TVendedor(const TVendedor&) = delete;
    TVendedor& operator=(const TVendedor&) = delete;

    // Every column back to its value at construction (date of entry: now),
    // login, password and PIN empty, commission table, units, province,
    // country and department cleared; new set.
    void Limpiar() override;
    // VENDEDOR_, NOMBRE, COMISION, the user columns and the address and cost
    // columns are required; the units, the department and the later columns
    // never fail the read.
    void LeerDeDataSet(db::Query& dataset) override;
    // The VENDEDOR row by code, then both units from their own table; the
    // rows found (0 leaves the object as it was).
    int Cargar(db::Query& query) override;
    // All 39 columns; a salesperson without profile stores PERFIL_ NULL.
    int Insertar(db::Statement& statement) override;
    // All columns but the key; refuses a salesperson without profile with
    // "Debe seleccionar un perfil" before anything is written.
    int Actualizar(db::Statement& statement) override;
    int Eliminar(db::Statement& statement) override;
    rtl::Variant GetClave() override;
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override;  // the name
    std::string TextoSecundario() override;   // the image

    // Copies the user part (sharing the profile), then every field and
    // owned object's content; the flags are not copied.
    TVendedor& Asignar(const TVendedor& otro);

    void SetNombre(std::string v) { FNombre = std::move(v); }
    void SetComision(double v) { FComision = v; }
    void SetImagen(std::string v) { FImagen = std::move(v); }
    void SetCosteMO(double v) { FCosteMO = v; }
    void SetCosteMO2(double v) { FCosteMO2 = v; }
    void SetTarifaMO1(double v) { FTarifaMO1 = v; }
    void SetTarifaMO2(double v) { FTarifaMO2 = v; }
    void SetCategoria(std::string v) { FCategoria = std::move(v); }
    void SetNIF(std::string v) { FNIF = std::move(v); }
    void SetNombreCompleto(std::string v) { FNombreCompleto = std::move(v); }
    void SetDireccion(std::string v) { FDireccion = std::move(v); }
    void SetPoblacion(std::string v) { FPoblacion = std::move(v); }
    void SetCPostal(std::string v) { FCPostal = std::move(v); }
    void SetTlfFijo(std::string v) { FTlfFijo = std::move(v); }
    void SetTlfMovil(std::string v) { FTlfMovil = std::move(v); }
    void SetEmail(std::string v) { FEmail = std::move(v); }
    void SetPuesto(std::string v) { FPuesto = std::move(v); }
    void SetGoogleCalendarId(std::string v) { FGoogleCalendarId = std::move(v); }
    void SetAvisoAcciones(bool v) { FAvisoAcciones = v; }
    void SetAvisoAntelacionMin(int32_t v) { FAvisoAntelacionMin = v; }
    void SetEmailCC(std::string v) { FEmailCC = std::move(v); }
    void SetFechaAlta(rtl::TDateTime v) { FFechaAlta = v; }
    void SetFechaBaja(rtl::TDateTime v) { FFechaBaja = v; }
    void SetCtaContable(std::string v) { FCtaContable = std::move(v); }
    void SetRepartidor(bool v) { FRepartidor = v; }

    const std::string& GetNombre() const { return FNombre; }
    double GetComision() const { return FComision; }
    const std::string& GetImagen() const { return FImagen; }
    double GetCosteMO() const { return FCosteMO; }
    double GetCosteMO2() const { return FCosteMO2; }
    double GetTarifaMO1() const { return FTarifaMO1; }
    double GetTarifaMO2() const { return FTarifaMO2; }
    const std::string& GetCategoria() const { return FCategoria; }
    const std::string& GetNIF() const { return FNIF; }
    const std::string& GetNombreCompleto() const { return FNombreCompleto; }
    const std::string& GetDireccion() const { return FDireccion; }
    const std::string& GetPoblacion() const { return FPoblacion; }
    const std::string& GetProvinciaTexto() const { return FProvinciaTexto; }
    const std::string& GetCPostal() const { return FCPostal; }
    const std::string& GetPaisTexto() const { return FPaisTexto; }
    const std::string& GetTlfFijo() const { return FTlfFijo; }
    const std::string& GetTlfMovil() const { return FTlfMovil; }
    const std::string& GetEmail() const { return FEmail; }
    const std::string& GetPuesto() const { return FPuesto; }
    const std::string& GetGoogleCalendarId() const { return FGoogleCalendarId; }
    bool GetAvisoAcciones() const { return FAvisoAcciones; }
    int32_t GetAvisoAntelacionMin() const { return FAvisoAntelacionMin; }
    const std::string& GetEmailCC() const { return FEmailCC; }
    rtl::TDateTime GetFechaAlta() const { return FFechaAlta; }
    rtl::TDateTime GetFechaBaja() const { return FFechaBaja; }
    const std::string& GetCtaContable() const { return FCtaContable; }
    bool GetRepartidor() const { return FRepartidor; }

    TTablaComision& GetTablaComision() { return *FTablaComision; }
    TMagnitud& GetMagnitud() { return *FMagnitud; }
    TMagnitud& GetMagnitud2() { return *FMagnitud2; }
    TDepartamento& GetDepartamento() { return *FDepartamento; }
    TProvincia& GetProvincia() { return FProvincia; }
    TPais& GetPais() { return FPais; }

private:
    void Valores();
    void BindColumnas(db::Statement& s, bool perfilObligatorio);

    std::string FNombre;              // NOMBRE
    double FComision = 0;             // COMISION
    double FCosteMO = 0;              // COSTEMO
    std::string FImagen;              // IMAGEN
    std::string FCategoria;           // CATEGORIA
    std::string FNIF;                 // NIF
    std::string FNombreCompleto;      // NOMBRE_COMPLETO
    std::string FDireccion;           // DIRECCION
    std::string FPoblacion;           // POBLACION
    std::string FProvinciaTexto;      // PROVINCIA as read
    std::string FCPostal;             // CPOSTAL
    std::string FPaisTexto;           // PAIS as read
    std::string FTlfFijo;             // TLFFIJO
    std::string FTlfMovil;            // TLFMOVIL
    std::string FEmail;               // EMAIL
    std::string FPuesto;              // PUESTO
    double FCosteMO2 = 0;             // COSTEMO_2
    double FTarifaMO1 = 0;            // TARIFAMO_1
    double FTarifaMO2 = 0;            // TARIFAMO_2
    std::string FGoogleCalendarId;    // GOOGLE_CALENDAR_ID
    bool FAvisoAcciones = false;      // AVISO_ACCIONES
    int32_t FAvisoAntelacionMin = 0;  // AVISO_ANTELACION_MIN
    std::string FEmailCC;             // EMAILCC
    rtl::TDateTime FFechaAlta = 0;    // FECHAALTA
    rtl::TDateTime FFechaBaja = 0;    // FECHABAJA
    std::string FCtaContable;         // CTACONTABLE
    bool FRepartidor = false;         // REPARTIDOR

    std::unique_ptr<TTablaComision> FTablaComision;  // TABLACOMISION
    std::unique_ptr<TMagnitud> FMagnitud;            // MAGNITUD_
    std::unique_ptr<TMagnitud> FMagnitud2;           // MAGNITUD2_
    std::unique_ptr<TDepartamento> FDepartamento;    // DEPARTAMENTO_
    TProvincia FProvincia;                           // PROVINCIA_
    TPais FPais;                                     // PAIS_
};
