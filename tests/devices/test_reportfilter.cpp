/*
 * Exercises a report filter that stores layout numbers, two fonts, links to objects of its host
 * and a search callback, and hands them back on request. Fonts are copied into the filter, while
 * the panel, report, application and viewer are held by address and stay the property of the
 * caller. The tests go from the initial values, through font copying, to a filter that is
 * destroyed before the objects it points to.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "devices/ReportFilter.h"

// The host's objects, which the filter only refers to.
class TCustomPanel {
public:
    // Read again after the filter's end, to show that the panel was neither deleted nor changed.
    std::string caption = "Filtro";
};
class TCrystalApplication {};
class TCrystalActiveXReportViewer {};

TEST(ReportFilter, StartsWithItsLayoutDefaultsAndNothingAssigned) {
    TReportFilter f;
    EXPECT_EQ(f.GetTopMargin(), 30);
    EXPECT_EQ(f.GetLeftMargin(), 15);
    EXPECT_EQ(f.GetLabelWidth(), 150);
    EXPECT_EQ(f.GetEditMargin(), 10);
    EXPECT_EQ(f.GetCRPE(), nullptr);
    EXPECT_EQ(f.GetCrystalApplication(), nullptr);
    EXPECT_EQ(f.GetCrystalActiveXReportViewer(), nullptr);
    EXPECT_EQ(f.GetOwnerPanel(), nullptr);
    EXPECT_FALSE(f.GetOnSearchParamValue());
    EXPECT_EQ(f.GetLabelFont(), TFont());
    EXPECT_EQ(f.GetEditFont(), TFont());
}

TEST(ReportFilter, SettingAFontCopiesItIntoTheFiltersOwn) {
    TReportFilter f;
    // The address is kept to prove that setting a font changes the existing object in place, so
    // references to it remain valid.
    const TFont* propia = &f.GetLabelFont();
    {
        auto dada = std::make_unique<TFont>();
        dada->Size = 14;
        dada->Name = "DejaVu Sans";
        dada->SetStyle(TFont::TFontStyle::fsBold, true);
        f.SetLabelFont(*dada);
        dada->Size = 20;  // later changes of the given font are the caller's
    }  // and it may go
    EXPECT_EQ(&f.GetLabelFont(), propia);
    EXPECT_EQ(f.GetLabelFont().Size, 14);
    EXPECT_EQ(f.GetLabelFont().Name, "DejaVu Sans");
    EXPECT_TRUE(f.GetLabelFont().HasStyle(TFont::TFontStyle::fsBold));
    EXPECT_FALSE(f.GetLabelFont().HasStyle(TFont::TFontStyle::fsItalic));
    EXPECT_EQ(f.GetEditFont(), TFont());  // the other font is untouched

    TFont edicion;
    edicion.Color = 0x0000FF;
    f.SetEditFont(edicion);
    EXPECT_EQ(f.GetEditFont(), edicion);
}

TEST(ReportFilter, KeepsWhatItIsGivenAndLeavesItToItsOwners) {
    TCustomPanel panel;
    TCrpe informe;
    informe.ParamFields().emplace_back().Name = "Tienda";
    TCrystalApplication aplicacion;
    TCrystalActiveXReportViewer visor;
    // Declared outside the filter's block because the callback writes to it by reference and it
    // must outlive the filter.
    std::string preguntado;
    {
        TReportFilter f;
        f.SetOwnerPanel(&panel);
        f.SetCRPE(&informe);
        f.SetCrystalApplication(&aplicacion);
        f.SetCrystalActiveXReportViewer(&visor);
        f.SetTopMargin(5);
        f.SetLeftMargin(6);
        f.SetLabelWidth(7);
        f.SetEditMargin(8);
        f.SetOnSearchParamValue([&](TReportFilter& sender, const std::string& ParamName) {
            EXPECT_EQ(&sender, &f);
            preguntado = ParamName;
            return rtl::Variant(std::string("01"));
        });
        EXPECT_EQ(f.GetOwnerPanel(), &panel);
        EXPECT_EQ(f.GetCRPE(), &informe);
        EXPECT_EQ(f.GetCrystalApplication(), &aplicacion);
        EXPECT_EQ(f.GetCrystalActiveXReportViewer(), &visor);
        EXPECT_EQ(f.GetTopMargin(), 5);
        EXPECT_EQ(f.GetLeftMargin(), 6);
        EXPECT_EQ(f.GetLabelWidth(), 7);
        EXPECT_EQ(f.GetEditMargin(), 8);
        // The getter returns the callback itself, which is called here directly with the filter as
        // sender.
        EXPECT_EQ(f.GetOnSearchParamValue()(f, "Tienda").AsString(), "01");
        EXPECT_EQ(preguntado, "Tienda");
    }
    // The filter is gone; what it referred to is intact.
    EXPECT_EQ(panel.caption, "Filtro");
    EXPECT_EQ(informe.ParamField(0).Name, "Tienda");
}
