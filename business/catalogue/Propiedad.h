#pragma once
// A variant property (PROPIEDAD, key PROPIEDAD_): one dimension along which
// the variants of an article differ, with the list of values a variant can
// take for it (VALOR_PROP) and five flags that say how a variant gets its
// value: entered instead of picked (variable), entered as a number or a
// date, with an expiry date, or growing from the values entered (dynamic).
// Entered texts can be prefilled from a mask and a counter.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/core/ObjetoGestion.h"
#include "business/catalogue/ValorPropiedad.h"

class TPropiedad : public TObjetoGestion {
public:
    TPropiedad();
    ~TPropiedad() override;
    TPropiedad(const TPropiedad&) = delete;
    TPropiedad& operator=(const TPropiedad&) = delete;

    // Defaults restored (counter 1, 4 counter digits), values freed.
    void Limpiar() override;
    // The twelve PROPIEDAD columns, all required; the values are left alone.
    void LeerDeDataSet(db::Query& dataset) override;
    // Reads the row into the object when it exists; values not loaded.
    bool Existe(db::Query& query) override;
    // The PROPIEDAD row, then every value.
    int Insertar(db::Statement& statement) override;
    // CargarParaArticulo with an empty article code.
    int Cargar(db::Query& query) override;
    // Only the PROPIEDAD row; its values stay.
    int Eliminar(db::Statement& statement) override;
    // Updates the row and replaces the values. The stored counter is never
    // lowered: an object loaded before other users advanced the counter
    // keeps the advanced value.
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(FCodigo); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsString(); }
    std::string TextoDescripcion() override { return FDescripcion; }
    std::string TextoSecundario() override { return FImagen; }

    // The property and its values. For a dynamic-value property and a
    // non-empty article code only the values that article's variants use
    // (once per use). 0 and nothing changed when the property does not exist.
    int CargarParaArticulo(db::Query& query, const std::string& articulo);
    // Replaces the values from the database, in ORDEN order.
    int CargarValores(db::Query& query, const std::string& articulo);
    // Deletes the property's stored values, matching the code trimmed on
    // both sides.
    int EliminarValores(db::Statement& statement);
    int InsertarValores(db::Statement& statement);
    void LimpiarValores();

    // Deep copy of the fields and values; the base's fields and flags stay.
    TPropiedad& Asignar(const TPropiedad& otro);
    // The trimmed codes differ.
    bool Distinta(const TPropiedad& otra) const;
    // Index of the first value whose trimmed text equals the trimmed text,
    // or -1.
    int BuscarValor(const std::string& texto) const;
    // Index of the first value whose description, or else whose value text,
    // equals the given value's description (all trimmed), or -1.
    int BuscarValorTexto(const TValorPropiedad& valor) const;

    // Adds one to the stored counter; the one in memory stays.
    int IncrementarContador(db::Statement& statement);
    // The mask with <ANO>, <MES>, <DIA>, <HORA>, <MIN> and <CONTADOR>
    // replaced (case-sensitive); the counter in memory, zero-padded to the
    // counter digits.
    std::string GenerarValorAutomatico() const;

    // Appends a value and makes this property its property.
    TValorPropiedad& AgregarValor(std::unique_ptr<TValorPropiedad> valor);
    // Out of range: std::out_of_range.
    TValorPropiedad* GetValor(int indice) const { return Valores.at(static_cast<size_t>(indice)).get(); }
    int GetNumValores() const { return static_cast<int>(Valores.size()); }

    void SetCodigo(const std::string& codigo) { FCodigo = codigo; }
    void SetNombre(const std::string& nombre) { FNombre = nombre; }
    void SetDescripcion(const std::string& descripcion) { FDescripcion = descripcion; }
    void SetImagen(const std::string& imagen) { FImagen = imagen; }
    void SetValoresVariables(bool v) { FValoresVariables = v; }
    void SetValoresNumericos(bool v) { FValoresNumericos = v; }
    void SetValoresFecha(bool v) { FValoresFecha = v; }
    void SetValoresFechaCad(bool v) { FValoresFechaCad = v; }
    void SetValoresDinamicos(bool v) { FValoresDinamicos = v; }
    void SetContador(int32_t contador) { FContador = contador; }
    void SetMascara(const std::string& mascara) { FMascara = mascara; }
    void SetDigitosContador(int16_t digitos) { FDigitosContador = digitos; }
    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetNombre() const { return FNombre; }
    const std::string& GetDescripcion() const { return FDescripcion; }
    const std::string& GetImagen() const { return FImagen; }
    bool GetValoresVariables() const { return FValoresVariables; }
    bool GetValoresNumericos() const { return FValoresNumericos; }
    bool GetValoresFecha() const { return FValoresFecha; }
    bool GetValoresFechaCad() const { return FValoresFechaCad; }
    bool GetValoresDinamicos() const { return FValoresDinamicos; }
    int32_t GetContador() const { return FContador; }
    const std::string& GetMascara() const { return FMascara; }
    int16_t GetDigitosContador() const { return FDigitosContador; }

    // The values, owned, in list order. Callers may append and insert;
    // a value put here should have this property as its property.
    std::vector<std::unique_ptr<TValorPropiedad>> Valores;

private:
    void VincularCampos(db::Statement& s);

    std::string FCodigo;              // PROPIEDAD_
    std::string FNombre;              // NOMBRE
    std::string FDescripcion;         // DESCRIPCION
    std::string FImagen;              // IMAGEN
    bool FValoresVariables = false;   // VALORESVARIABLES
    bool FValoresNumericos = false;   // VALORESNUMERICOS
    bool FValoresFecha = false;       // VALORESFECHA
    bool FValoresFechaCad = false;    // VALORESFECHACAD
    int32_t FContador = 1;            // CONTADOR_GA
    std::string FMascara;             // MASCARA_GA
    int16_t FDigitosContador = 4;     // NUMDIGITCONTADOR
    bool FValoresDinamicos = false;   // VALORESDINAMICOS
};
