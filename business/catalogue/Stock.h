#pragma once
// The stock row of one variant in one warehouse (DESG_ALMACEN): stock,
// minimum, maximum and the moment the row was created. The owner variant
// gives the variant number and, through its article, the article code.
#include <memory>

#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"

class TAlmacen;
class TDesglose;

class TStock {
public:
    TStock();
    virtual ~TStock();
    TStock(const TStock&) = delete;
    TStock& operator=(const TStock&) = delete;

    // Copies stock, minimum, maximum, entry date, the warehouse's data and
    // the owner variant reference.
    TStock& Asignar(const TStock& otro);

    // The three writes do nothing and answer 0 without an owner variant.
    // Inserts the row; an entry date of 0 is written as the current moment.
    int Insertar(db::Statement& statement);
    // Minimum and maximum only; the stored stock is left alone.
    int ActualizarMinMax(db::Statement& statement);
    // Lowers the stored stock by the quantity (a negative quantity raises
    // it); the object's own stock is not changed.
    int DescontarStock(db::Statement& statement, double cantidad);

    void SetStock(double v) { FStock = v; }
    void SetExMin(double v) { FExMin = v; }
    void SetExMax(double v) { FExMax = v; }
    void SetFechaAlta(rtl::TDateTime v) { FFechaAlta = v; }
    double GetStock() const { return FStock; }
    double GetExMin() const { return FExMin; }
    double GetExMax() const { return FExMax; }
    rtl::TDateTime GetFechaAlta() const { return FFechaAlta; }
    // The warehouse (owned); only its code is used here.
    TAlmacen& GetAlmacen() { return *FAlmacen; }
    const TAlmacen& GetAlmacen() const { return *FAlmacen; }

    TDesglose* Desglose = nullptr;  // the owner variant; not owned

private:
    void VincularClave(db::Statement& s);

    std::unique_ptr<TAlmacen> FAlmacen;  // ALMACEN_
    double FStock = 0;                   // STOCK
    double FExMin = 0;                   // EXMIN
    double FExMax = 0;                   // EXMAX
    rtl::TDateTime FFechaAlta = 0;       // DESGFECHAALTA
};
