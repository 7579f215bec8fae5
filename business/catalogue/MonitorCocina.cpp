#include "business/catalogue/MonitorCocina.h"

TMonitorCocina::TMonitorCocina() {
    FCaption = "Monitor Cocina";
    FTipo = "MONCOC";
    FTabla = "MONITORCOCINA";
    FCamposClave = "CODMON_";
    FTablaEnrutado = "ARTMONITOR";
    TMonitorCocina::Limpiar();
}

void TMonitorCocina::FuentePorDefecto(TFuente& fuente) {
    fuente.Nombre = "Arial";
    fuente.Tamano = 11;
    fuente.Color = ColorTextoVentana;
    fuente.SinEstilo();
}

void TMonitorCocina::Limpiar() {
    FModo = 0;
    FTipoAviso = 1;
    FPathSonidoAviso.clear();
    FTextoTTSAviso.clear();
    FUltHoraFinal = 4;
    FuentePorDefecto(FFuenteCabecera);
    FuentePorDefecto(FFuenteContenido);
    FSalon = 0;
    TDispositivoSalida::Limpiar();
}

void TMonitorCocina::LeerFuente(db::Query& ds, const char* nombre, const char* color, const char* tamano,
                                TFuente& fuente) {
    std::string n = ds.FieldByName(nombre).AsString();
    if (n.empty()) return;
    fuente.Nombre = n;
    fuente.Color = ds.FieldByName(color).AsInteger();
    fuente.Tamano = ds.FieldByName(tamano).AsInteger();
    fuente.SinEstilo();
}

void TMonitorCocina::LeerDeDataSet(db::Query& ds) {
    Limpiar();
    FCodigo = ds.FieldByName("CODMON_").AsString();
    FDescripcion = ds.FieldByName("DESCMON").AsString();
    FModo = static_cast<int16_t>(ds.FieldByName("MODO").AsInteger());
    FAnchoComanda = static_cast<int16_t>(ds.FieldByName("ANCHOCOMANDA").AsInteger());
    FTipoAviso = static_cast<int16_t>(ds.FieldByName("TIPOAVISO").AsInteger());
    FPathSonidoAviso = ds.FieldByName("PATHSONIDOAVISO").AsString();
    FTextoTTSAviso = ds.FieldByName("TEXTOTTSAVISO").AsString();
    FMaxTiempoPreparacion = static_cast<int16_t>(ds.FieldByName("MAXTIEMPOPREPARACION").AsInteger());
    FIdxVoice = static_cast<int16_t>(ds.FieldByName("IDXVOICE").AsInteger());
    FUltHoraFinal = static_cast<int16_t>(ds.FieldByName("ULTHORAFINAL").AsInteger());
    if (FUltHoraFinal < 1) FUltHoraFinal = 4;
    LeerFuente(ds, "HEADERFONTNAME", "HEADERFONTCOLOR", "HEADERFONTSIZE", FFuenteCabecera);
    LeerFuente(ds, "CONTENTFONTNAME", "CONTENTFONTCOLOR", "CONTENTFONTSIZE", FFuenteContenido);
    FSalon = ds.FieldByName("SALON_").AsInteger();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

bool TMonitorCocina::BuscarCodigo(db::Query& q, bool porDescripcion) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT CODMON_ FROM MONITORCOCINA");
    if (porDescripcion) {
        q.SQL().Add("WHERE DESCMON = :DESCMON");
        q.ParamByName("DESCMON").SetString(FDescripcion);
    } else {
        q.SQL().Add("WHERE CODMON_ = :CODMON_");
        q.ParamByName("CODMON_").SetString(FCodigo);
    }
    if (!q.Prepared()) q.Prepare();
    q.Open();
    bool encontrado = !q.IsEmpty();
    if (encontrado) {
        q.First();
        FCodigo = q.FieldByName("CODMON_").AsString();
    }
    q.Close();
    return encontrado;
}

TMonitorCocina& TMonitorCocina::Asignar(const TMonitorCocina& otro) {
    if (&otro == this) return *this;
    FCodigo = otro.FCodigo;
    FDescripcion = otro.FDescripcion;
    FModo = otro.FModo;
    FAnchoComanda = otro.FAnchoComanda;
    FTipoAviso = otro.FTipoAviso;
    FPathSonidoAviso = otro.FPathSonidoAviso;
    FTextoTTSAviso = otro.FTextoTTSAviso;
    FUltHoraFinal = otro.FUltHoraFinal;
    FFuenteCabecera = otro.FFuenteCabecera;
    FFuenteContenido = otro.FFuenteContenido;
    FSalon = otro.FSalon;
    LimpiarArticulos();
    return *this;
}
