// A declaration drawn as the form reads: its title, then titled sections of the root's
// attributes or tables of repeated elements, with the fields named as the form names them.
import { rowField, rowFieldLabel } from "../../lib/d300Rows";
import { MONTH_NAMES } from "../../lib/format";
import type { DocKey } from "./store";
import { longDate, money } from "./viewerRules";

type Section =
  | { kind: "kv"; element: string; title: string; attrs?: string[] }
  | { kind: "table"; element: string; title: string; columns?: string[] };

interface Description {
  title: string;
  root: string;
  sections: Section[];
}

const D300_HEADER = [
  "luna",
  "an",
  "depusReprezentant",
  "bifa_interne",
  "temei",
  "nume_declar",
  "prenume_declar",
  "functie_declar",
  "cui",
  "den",
  "adresa",
  "banca",
  "cont",
  "caen",
  "tip_decont",
  "pro_rata",
  "bifa_cereale",
  "bifa_mob",
  "bifa_disp",
  "bifa_cons",
  "solicit_ramb",
  "nr_evid",
];
const D300_COLLECTED = (
  "R1_1 R9_1 R9_2 R10_1 R10_2 R11_1 R11_2 R12_1 R12_2 R12_1_1 R12_1_2 R12_2_1 R12_2_2 R13_1 " +
  "R16_1 R16_2 R17_1 R17_2"
).split(" ");
const D300_DEDUCTIBLE = (
  "R5_1 R5_2 R7_1 R7_2 R7_1_1 R7_1_2 R18_1 R18_2 R20_1 R20_2 R20_1_1 R20_1_2 R22_1 R22_2 R23_1 " +
  "R23_2 R25_1 R25_2 R25_1_1 R25_1_2 R25_2_1 R25_2_2 R27_1 R27_2 R28_2"
).split(" ");

const DESCRIPTIONS: Partial<Record<DocKey, Description>> = {
  D205: {
    title: "Declarația 205 — informativă privind impozitul reținut la sursă (dividende)",
    root: "declaratie205",
    sections: [
      { kind: "kv", element: "declaratie205", title: "Declarant" },
      { kind: "kv", element: "sect_II", title: "Recapitulație (dividende)" },
      {
        kind: "table",
        element: "benef",
        title: "Beneficiari",
        columns: ["id_inreg", "cifR", "den1", "Rezid", "tip_plata", "baza1", "imp1", "divid_D", "divid_P"],
      },
    ],
  },
  D112: {
    title: "Declarația 112 — contribuții sociale și impozit pe venit",
    root: "declaratieUnica",
    sections: [
      { kind: "kv", element: "declaratieUnica", title: "Declarant" },
      { kind: "kv", element: "angajator", title: "Angajator" },
      {
        kind: "table",
        element: "angajatorA",
        title: "Obligații de plată",
        columns: ["A_codOblig", "A_datorat", "A_deductibil", "A_scutit", "A_plata"],
      },
      { kind: "kv", element: "angajatorB", title: "Total asigurați" },
      { kind: "kv", element: "angajatorC4", title: "Contribuție asigurătorie de muncă (CAM)" },
      {
        kind: "table",
        element: "asigurat",
        title: "Asigurați",
        columns: ["idAsig", "cnpAsig", "numeAsig", "prenAsig", "dataAng", "Timp_E3"],
      },
      {
        kind: "table",
        element: "asiguratA",
        title: "Contribuții (pe asigurat)",
        columns: ["A_1", "A_sal2", "A_8", "A_13", "A_14", "A_11", "A_12", "A_5"],
      },
      {
        kind: "table",
        element: "asiguratE3",
        title: "Impozit pe venit (pe asigurat)",
        columns: ["E3_8", "E3_9", "E3_12", "E3_14", "E3_15", "E3_16"],
      },
    ],
  },
  D300: {
    title: "Decont de taxă pe valoarea adăugată (D300)",
    root: "declaratie300",
    sections: [
      { kind: "kv", element: "declaratie300", title: "Antet și date de identificare", attrs: D300_HEADER },
      { kind: "kv", element: "declaratie300", title: "TVA colectată", attrs: D300_COLLECTED },
      { kind: "kv", element: "declaratie300", title: "TVA deductibilă", attrs: D300_DEDUCTIBLE },
      { kind: "kv", element: "declaratie300", title: "Regularizări (cote vechi)", attrs: ["R30_1", "R30_2"] },
      {
        kind: "kv",
        element: "declaratie300",
        title: "Totaluri și solduri",
        attrs: ["R32_2", "R33_2", "R34_2", "R37_2", "R40_2", "R41_2", "R42_2", "totalPlata_A"],
      },
    ],
  },
  D390: {
    title: "Declarație recapitulativă VIES (D390)",
    root: "declaratie390",
    sections: [
      { kind: "kv", element: "declaratie390", title: "Antet și date contribuabil" },
      { kind: "kv", element: "rezumat", title: "Rezumat — totaluri pe coduri" },
      {
        kind: "table",
        element: "operatie",
        title: "Operațiuni intracomunitare",
        columns: ["tip", "tara", "codO", "denO", "baza"],
      },
    ],
  },
  D394: {
    title: "Declarația 394 — livrări/achiziții pe teritoriul național",
    root: "declaratie394",
    sections: [
      { kind: "kv", element: "declaratie394", title: "Antet și identificare" },
      { kind: "kv", element: "informatii", title: "Rezumat general" },
      { kind: "table", element: "rezumat1", title: "Rezumat pe tip partener și cotă" },
      { kind: "table", element: "detaliu", title: "Detalii art. 331" },
      { kind: "table", element: "rezumat2", title: "Rezumat pe cotă TVA" },
      { kind: "table", element: "serieFacturi", title: "Serii de facturi" },
      { kind: "table", element: "op1", title: "Operațiuni pe partener" },
      { kind: "table", element: "op11", title: "Detalii operațiuni art. 331" },
    ],
  },
  ETRANSPORT: {
    title: "Declarație RO e-Transport (UIT)",
    root: "eTransport",
    sections: [
      { kind: "kv", element: "eTransport", title: "Declarant" },
      { kind: "kv", element: "notificare", title: "Notificare" },
      {
        kind: "table",
        element: "bunuriTransportate",
        title: "Bunuri transportate",
        columns: [
          "codScopOperatiune",
          "codTarifar",
          "denumireMarfa",
          "cantitate",
          "codUnitateMasura",
          "greutateNeta",
          "greutateBruta",
          "valoareLeiFaraTva",
        ],
      },
      { kind: "kv", element: "partenerComercial", title: "Partener comercial" },
      { kind: "kv", element: "dateTransport", title: "Date transport" },
      {
        kind: "table",
        element: "locatie",
        title: "Locații traseu (start / final)",
        columns: ["codJudet", "denumireStrada", "numar", "codPostal", "alteInfo", "codPtf", "codBirouVamal"],
      },
      {
        kind: "table",
        element: "documenteTransport",
        title: "Documente de transport",
        columns: ["tipDocument", "numarDocument", "dataDocument"],
      },
    ],
  },
};

const YES_NO: Record<string, string> = { "0": "Nu", "1": "Da" };
const DA_NU: Record<string, string> = { D: "Da", N: "Nu" };
const PERIOD_TYPES: Record<string, string> = { L: "Lunar", T: "Trimestrial", S: "Semestrial", A: "Anual" };

/** How a field's value is written: as stored (text, cnp), as whole lei, with two decimals,
 * as a long date, as a month's name, or through its value map (enum). */
type Format = "text" | "cnp" | "money_lei" | "money2" | "date" | "month" | "enum";

interface Field {
  label: string;
  format?: Format;
  values?: Record<string, string>;
}

const lei = (label: string): Field => ({ label, format: "money_lei" });

const COMMON: Record<string, Field> = {
  cui: { label: "Cod fiscal (CUI)" },
  cif: { label: "Cod fiscal (CIF)" },
  den: { label: "Denumire" },
  adresa: { label: "Adresă" },
  an: { label: "An" },
  luna: { label: "Lună", format: "month" },
  d_rec: { label: "Tip declarație", values: { "0": "Inițială", "1": "Rectificativă" } },
  nume_declar: { label: "Nume declarant" },
  prenume_declar: { label: "Prenume declarant" },
  functie_declar: { label: "Funcție declarant" },
};

const FIELDS: Partial<Record<DocKey, Record<string, Field>>> = {
  D205: {
    an: { label: "An" },
    totalPlata_A: lei("Suma de control"),
    tip_venit: { label: "Tip venit", format: "enum", values: { "08": "Dividende" } },
    nrben: { label: "Număr beneficiari" },
    Tcastig: lei("Total câștig"),
    Tpierd: lei("Total pierdere"),
    T_VB: lei("Total venit brut"),
    T_GAR: lei("Total garanții"),
    Tbaza: lei("Total bază de calcul"),
    Timp: lei("Total impozit reținut"),
    id_inreg: { label: "Nr. crt." },
    tip_venit1: { label: "Tip venit", format: "enum", values: { "08": "Dividende" } },
    tip_plata: { label: "Tip plată", format: "enum", values: { "2": "Finală" } },
    Rezid: { label: "Rezidență", format: "enum", values: { "1": "Rezident", "2": "Nerezident" } },
    cifR: { label: "CNP / CIF beneficiar", format: "cnp" },
    den1: { label: "Beneficiar" },
    baza1: lei("Bază de calcul"),
    imp1: lei("Impozit reținut"),
    divid_D: lei("Dividende distribuite"),
    divid_P: lei("Dividende plătite"),
  },
  D112: {
    luna_r: { label: "Luna raportării", format: "month" },
    an_r: { label: "Anul raportării" },
    d_rec: { label: "Tip declarație", format: "enum", values: { "0": "Inițială", "1": "Rectificativă" } },
    nume_declar: { label: "Nume declarant" },
    prenume_declar: { label: "Prenume declarant" },
    functie_declar: { label: "Funcție declarant" },
    cif: { label: "Cod fiscal (CIF)" },
    caen: { label: "Cod CAEN" },
    den: { label: "Denumire" },
    casaAng: { label: "Casa de sănătate a angajatorului" },
    datCAM: { label: "Datorează CAM", format: "enum", values: YES_NO },
    totalPlata_A: lei("Suma de control"),
    A_codOblig: {
      label: "Obligație",
      format: "enum",
      values: { "412": "CAS (pensii)", "432": "CASS (sănătate)", "480": "CAM", "602": "Impozit pe salarii" },
    },
    A_codBugetar: { label: "Cod bugetar" },
    A_datorat: lei("Datorat"),
    A_deductibil: lei("Deductibil"),
    A_scutit: lei("Scutit"),
    A_plata: lei("De plată"),
    B_cnp: { label: "Asigurați (CNP)" },
    B_sanatate: { label: "Asigurați la sănătate" },
    B_pensie: { label: "Asigurați la pensie" },
    B_sal: { label: "Salariați" },
    B_brutSalarii: lei("Total venituri brute din salarii"),
    C1_11: { label: "C1.11 — asigurați (concedii și indemnizații)" },
    C1_12: lei("C1.12 — bază de calcul (concedii și indemnizații)"),
    C4_baza: lei("Bază de calcul CAM"),
    C4_ct: lei("CAM datorată"),
    idAsig: { label: "Nr. crt." },
    cnpAsig: { label: "CNP", format: "cnp" },
    numeAsig: { label: "Nume" },
    prenAsig: { label: "Prenume" },
    dataAng: { label: "Data angajării", format: "date" },
    casaSn: { label: "Casa de sănătate" },
    Timp_E3: lei("Impozit reținut"),
    A_1: { label: "Tip asigurat" },
    A_sal1: lei("Salariu de bază"),
    A_sal2: lei("Venit brut"),
    A_2: { label: "Pensionar", format: "enum", values: YES_NO },
    A_3: { label: "Tip contract" },
    A_4: { label: "Ore normă zilnică" },
    A_5: lei("Bază CAM"),
    A_6: { label: "Ore lucrate" },
    A_8: { label: "Zile lucrate" },
    A_9: lei("Bază CAS"),
    A_11: lei("Bază CASS"),
    A_12: lei("CASS"),
    A_13: lei("Bază CAS (contribuție)"),
    A_14: lei("CAS"),
    E3_8: lei("Venit brut"),
    E3_9: lei("Contribuții sociale"),
    E3_12: lei("Deduceri personale"),
    E3_14: lei("Bază impozabilă"),
    E3_15: lei("Impozit"),
    E3_16: lei("Venit net"),
  },
  D300: {
    depusReprezentant: {
      label: "Depusă de",
      values: { "0": "Depusă de titular", "1": "Depusă de reprezentant/împuternicit" },
    },
    bifa_interne: { label: "Operațiuni interne", values: YES_NO },
    temei: { label: "Temei", values: { "0": "Declarație curentă", "2": "Conform unui act normativ" } },
    banca: { label: "Bancă" },
    cont: { label: "Cont IBAN" },
    caen: { label: "Cod CAEN" },
    tip_decont: { label: "Tip decont", values: PERIOD_TYPES },
    pro_rata: { label: "Pro-rata (%)" },
    bifa_cereale: { label: "Operațiuni cu cereale", values: DA_NU },
    bifa_mob: { label: "Telefoane mobile / dispozitive", values: DA_NU },
    bifa_disp: { label: "Dispozitive electronice", values: DA_NU },
    bifa_cons: { label: "Construcții", values: DA_NU },
    solicit_ramb: { label: "Solicită rambursare", values: DA_NU },
    nr_evid: { label: "Nr. de evidență a plății" },
    totalPlata_A: { label: "Suma de control" },
  },
  D390: {
    telefon: { label: "Telefon" },
    mail: { label: "E-mail" },
    totalPlata_A: { label: "Suma de control" },
    nr_pag: { label: "Nr. pagini" },
    nrOPI: { label: "Nr. operatori intracomunitari" },
    bazaL: { label: "Bază L" },
    bazaT: { label: "Bază T" },
    bazaA: { label: "Bază A" },
    bazaP: { label: "Bază P" },
    bazaS: { label: "Bază S" },
    bazaR: { label: "Bază R" },
    total_baza: { label: "Total bază" },
    tip: {
      label: "Tip",
      values: {
        L: "Livrări intracomunitare de bunuri",
        T: "Livrări ulterioare în operațiuni triunghiulare",
        A: "Achiziții intracomunitare de bunuri",
        P: "Prestări intracomunitare de servicii",
        S: "Achiziții intracomunitare de servicii",
        R: "Livrări intracomunitare de bunuri (regim special agricultori)",
      },
    },
    tara: { label: "Țara" },
    codO: { label: "Cod operator" },
    denO: { label: "Denumire operator" },
    baza: { label: "Bază" },
  },
  D394: {
    tip_D394: { label: "Tip D394", values: PERIOD_TYPES },
    sistemTVA: { label: "Sistem TVA", values: { "0": "Standard", "1": "La încasare" } },
    op_efectuate: { label: "Operațiuni efectuate", values: YES_NO },
    caen: { label: "Cod CAEN" },
    telefon: { label: "Telefon" },
    totalPlata_A: { label: "Suma de control" },
    denR: { label: "Denumire reprezentant" },
    functie_reprez: { label: "Funcție reprezentant" },
    adresaR: { label: "Adresă reprezentant" },
    tip_intocmit: {
      label: "Întocmit de",
      values: { "0": "Persoana proprie / reprezentant", "1": "Consultant" },
    },
    den_intocmit: { label: "Denumire întocmitor" },
    cif_intocmit: { label: "Cod fiscal întocmitor" },
    calitate_intocmit: { label: "Calitate întocmitor" },
    optiune: { label: "Opțiune de raportare detaliată", values: YES_NO },
    prsAfiliat: { label: "Tranzacții cu persoane afiliate", values: YES_NO },
    nrCui1: { label: "Nr. parteneri înregistrați în scop TVA" },
    nrCui2: { label: "Nr. parteneri persoane juridice neînregistrate" },
    nrCui3: { label: "Nr. parteneri persoane fizice" },
    nrCui4: { label: "Nr. parteneri nerezidenți" },
    nr_BF_i1: { label: "Nr. bonuri fiscale (I1)" },
    incasari_i1: { label: "Încasări prin casa de marcat (I1)" },
    incasari_i2: { label: "Alte încasări (I2)" },
    nrFacturi_terti: { label: "Nr. facturi emise de terți în numele persoanei impozabile" },
    nrFacturi_benef: { label: "Nr. facturi emise de beneficiari (autofacturare)" },
    nrFacturi: { label: "Nr. facturi emise" },
    nrFacturiL_PF: { label: "Nr. facturi de livrări către persoane fizice" },
    nrFacturiLS_PF: { label: "Nr. facturi de livrări în regim special către persoane fizice" },
    val_LS_PF: { label: "Valoare livrări în regim special către persoane fizice" },
    solicit: { label: "Solicită rambursarea TVA", values: YES_NO },
    tvaCol24: { label: "TVA colectată — cota 24%" },
    tvaCol21: { label: "TVA colectată — cota 21%" },
    tvaCol11: { label: "TVA colectată — cota 11%" },
    tvaCol20: { label: "TVA colectată — cota 20%" },
    tvaCol19: { label: "TVA colectată — cota 19%" },
    tvaCol9: { label: "TVA colectată — cota 9%" },
    tvaCol5: { label: "TVA colectată — cota 5%" },
    tvaDedAI24: { label: "TVA deductibilă, achiziții cu TVA la încasare — cota 24%" },
    tvaDedAI21: { label: "TVA deductibilă, achiziții cu TVA la încasare — cota 21%" },
    tvaDedAI11: { label: "TVA deductibilă, achiziții cu TVA la încasare — cota 11%" },
    tvaDedAI20: { label: "TVA deductibilă, achiziții cu TVA la încasare — cota 20%" },
    tvaDedAI19: { label: "TVA deductibilă, achiziții cu TVA la încasare — cota 19%" },
    tvaDedAI9: { label: "TVA deductibilă, achiziții cu TVA la încasare — cota 9%" },
    tvaDedAI5: { label: "TVA deductibilă, achiziții cu TVA la încasare — cota 5%" },
    tvaDed24: { label: "TVA deductibilă — cota 24%" },
    tvaDed21: { label: "TVA deductibilă — cota 21%" },
    tvaDed11: { label: "TVA deductibilă — cota 11%" },
    tvaDed20: { label: "TVA deductibilă — cota 20%" },
    tvaDed19: { label: "TVA deductibilă — cota 19%" },
    tvaDed9: { label: "TVA deductibilă — cota 9%" },
    tvaDed5: { label: "TVA deductibilă — cota 5%" },
    efectuat: { label: "Operațiuni efectuate în perioadă", values: YES_NO },
    tip: {
      label: "Tip",
      values: { "1": "Serie de început (deschidere)", "2": "Serie de sfârșit (lot facturi)" },
    },
    serieI: { label: "Serie" },
    nrI: { label: "Număr inițial" },
    nrF: { label: "Număr final" },
    tip_partener: {
      label: "Tip partener",
      values: {
        "1": "Pers. înregistrată în scop TVA",
        "2": "Pers. juridică neînregistrată",
        "3": "Persoană fizică",
        "4": "Nerezident",
      },
    },
    cota: {
      label: "Cotă TVA",
      values: Object.fromEntries(["0", "5", "9", "11", "19", "20", "21", "24"].map((r) => [r, `${r}%`])),
    },
    facturiL: { label: "Nr. facturi livrări" },
    bazaL: { label: "Bază livrări" },
    tvaL: { label: "TVA livrări" },
    facturiLS: { label: "Nr. facturi livrări în regim special" },
    bazaLS: { label: "Bază livrări în regim special" },
    facturiA: { label: "Nr. facturi achiziții" },
    bazaA: { label: "Bază achiziții" },
    tvaA: { label: "TVA achiziții" },
    facturiAI: { label: "Nr. facturi achiziții cu TVA la încasare" },
    bazaAI: { label: "Bază achiziții cu TVA la încasare" },
    tvaAI: { label: "TVA achiziții cu TVA la încasare" },
    facturiAS: { label: "Nr. facturi achiziții în regim special" },
    bazaAS: { label: "Bază achiziții în regim special" },
    facturiV: { label: "Nr. facturi livrări cu taxare inversă" },
    bazaV: { label: "Bază livrări cu taxare inversă" },
    facturiC: { label: "Nr. facturi achiziții cu taxare inversă" },
    bazaC: { label: "Bază achiziții cu taxare inversă" },
    tvaC: { label: "TVA achiziții cu taxare inversă" },
    facturiN: { label: "Nr. documente livrări neimpozabile" },
    document_N: { label: "Tip document (neimpozabile)" },
    bazaN: { label: "Bază livrări neimpozabile" },
    bun: { label: "Cod bun / serviciu (art. 331)" },
    nrLivV: { label: "Nr. livrări cu taxare inversă (art. 331)" },
    bazaLivV: { label: "Bază livrări cu taxare inversă (art. 331)" },
    nrAchizC: { label: "Nr. achiziții cu taxare inversă (art. 331)" },
    bazaAchizC: { label: "Bază achiziții cu taxare inversă (art. 331)" },
    tvaAchizC: { label: "TVA achiziții cu taxare inversă (art. 331)" },
    bazaFSLcod: { label: "Bază livrări fără factură, cu cod de bun" },
    TVAFSLcod: { label: "TVA livrări fără factură, cu cod de bun" },
    bazaFSL: { label: "Bază livrări fără factură" },
    TVAFSL: { label: "TVA livrări fără factură" },
    bazaFSA: { label: "Bază achiziții fără factură" },
    TVAFSA: { label: "TVA achiziții fără factură" },
    bazaFSAI: { label: "Bază achiziții fără factură, cu TVA la încasare" },
    TVAFSAI: { label: "TVA achiziții fără factură, cu TVA la încasare" },
    bazaBFAI: { label: "Bază achiziții pe bonuri fiscale, cu TVA la încasare" },
    TVABFAI: { label: "TVA achiziții pe bonuri fiscale, cu TVA la încasare" },
    nrFacturiL: { label: "Nr. facturi de livrări" },
    nrFacturiA: { label: "Nr. facturi de achiziții" },
    nrFacturiAI: { label: "Nr. facturi de achiziții cu TVA la încasare" },
    baza_incasari_i1: { label: "Bază încasări prin casa de marcat (I1)" },
    tva_incasari_i1: { label: "TVA încasări prin casa de marcat (I1)" },
    baza_incasari_i2: { label: "Bază alte încasări (I2)" },
    tva_incasari_i2: { label: "TVA alte încasări (I2)" },
    bazaL_PF: { label: "Bază livrări către persoane fizice" },
    tvaL_PF: { label: "TVA livrări către persoane fizice" },
    cuiP: { label: "CUI partener" },
    denP: { label: "Denumire partener" },
    nrFact: { label: "Nr. facturi" },
    baza: { label: "Bază" },
    tva: { label: "TVA" },
    nrFactPR: { label: "Nr. facturi (art. 331)" },
    codPR: { label: "Cod bun (art. 331)" },
    bazaPR: { label: "Bază (art. 331)" },
    tvaPR: { label: "TVA (art. 331)" },
    tip_op2: { label: "Tip încasare" },
    nrAMEF: { label: "Nr. aparate de marcat" },
    nrBF: { label: "Nr. bonuri fiscale" },
    total: { label: "Total" },
    TVA: { label: "TVA" },
  },
  ETRANSPORT: {
    codDeclarant: { label: "Cod fiscal declarant" },
    refDeclarant: { label: "Referință declarant" },
    codTipOperatiune: { label: "Tip operațiune" },
    codScopOperatiune: { label: "Scop operațiune" },
    codTarifar: { label: "Cod tarifar" },
    denumireMarfa: { label: "Denumire marfă" },
    cantitate: { label: "Cantitate" },
    codUnitateMasura: { label: "UM" },
    greutateNeta: { label: "Greutate netă (kg)" },
    greutateBruta: { label: "Greutate brută (kg)" },
    valoareLeiFaraTva: { label: "Valoare fără TVA (lei)", format: "money2" },
    codTara: { label: "Țara" },
    cod: { label: "Cod fiscal partener" },
    denumire: { label: "Denumire partener" },
    nrVehicul: { label: "Nr. vehicul" },
    nrRemorca1: { label: "Nr. remorcă 1" },
    nrRemorca2: { label: "Nr. remorcă 2" },
    codTaraOrgTransport: { label: "Țara transportatorului" },
    codOrgTransport: { label: "Cod fiscal transportator" },
    denumireOrgTransport: { label: "Transportator" },
    dataTransport: { label: "Data transportului", format: "date" },
    codPtf: { label: "Punct de trecere a frontierei" },
    codBirouVamal: { label: "Birou vamal" },
    codJudet: { label: "Județ" },
    denumireLocalitate: { label: "Localitate" },
    denumireStrada: { label: "Stradă" },
    numar: { label: "Număr" },
    codPostal: { label: "Cod poștal" },
    alteInfo: { label: "Alte informații" },
    tipDocument: { label: "Tip document" },
    numarDocument: { label: "Număr document" },
    dataDocument: { label: "Data documentului", format: "date" },
  },
};

function field(key: DocKey, name: string): Field {
  const own = FIELDS[key]?.[name] ?? COMMON[name];
  if (own) return own;
  if (key === "D300" && rowField(name)) return { label: rowFieldLabel(name) };
  // The cash receipts of a month, per rate: baza21, TVA21.
  const perRate = key === "D394" ? /^(baza|TVA)(\d+)$/.exec(name) : null;
  if (perRate) return { label: `${perRate[1] === "baza" ? "Bază" : "TVA"} — cota ${perRate[2]}%` };
  return { label: name };
}

/** A whole amount of lei with Romanian grouping ("12.500 lei"); text that is not one stays. */
export function wholeLei(value: string): string {
  const m = value.trim().match(/^(-?)(\d+)$/);
  if (!m) return value;
  const grouped = m[2].replace(/^0+(?=\d)/, "").replace(/\B(?=(\d{3})+(?!\d))/g, ".");
  return `${m[1]}${grouped} lei`;
}

function shown(key: DocKey, name: string, value: string): string {
  const f = field(key, name);
  switch (f.format) {
    case "money_lei":
      return wholeLei(value);
    case "money2":
      return money(value, "");
    case "date":
      return longDate(value);
    case "month": {
      const m = /^\d{1,2}$/.test(value.trim()) ? Number(value) : 0;
      return m >= 1 && m <= 12 ? MONTH_NAMES[m - 1] : value;
    }
    default:
      return f.values?.[value] ?? value;
  }
}

function isMoney(key: DocKey, name: string): boolean {
  const format = field(key, name).format;
  return format === "money_lei" || format === "money2";
}

// `money` marks the rows (kv) or the columns (table) that hold amounts, drawn right-aligned.
export type DeclSection =
  | { kind: "kv"; title: string; rows: [string, string][]; money: boolean[] }
  | { kind: "table"; title: string; columns: string[]; rows: string[][]; money: boolean[] };

export interface DeclarationView {
  title: string;
  sections: DeclSection[];
}

const attrNames = (el: Element) =>
  Array.from(el.attributes)
    .map((a) => a.name)
    .filter((n) => n !== "xmlns" && !n.startsWith("xmlns:"));

/** The root element of each declaration the viewer describes. */
export function declarationRoots(): { key: DocKey; root: string }[] {
  return Object.entries(DESCRIPTIONS).map(([key, d]) => ({ key: key as DocKey, root: d!.root }));
}

/** The title of the first section drawn from `element` (a tag, with or without its prefix). */
export function sectionTitle(key: DocKey, element: string): string | null {
  const local = element.includes(":") ? element.slice(element.indexOf(":") + 1) : element;
  return DESCRIPTIONS[key]?.sections.find((s) => s.element === local)?.title ?? null;
}

/** The titled view of a declaration the viewer knows; null for any other document. */
export function declarationView(doc: Document, key: DocKey | string | null | undefined): DeclarationView | null {
  const d = key ? DESCRIPTIONS[key as DocKey] : undefined;
  const root = doc.documentElement;
  if (!d || root.localName !== d.root) return null;
  const k = key as DocKey;
  const all = [root, ...Array.from(root.getElementsByTagName("*"))];
  const sections: DeclSection[] = [];
  const covered = new Set<string>();
  for (const s of d.sections) {
    const els = all.filter((e) => e.localName === s.element);
    covered.add(s.element);
    if (els.length === 0) continue;
    if (s.kind === "kv") {
      const el = els[0];
      const names = (s.attrs ?? attrNames(el)).filter((n) => el.hasAttribute(n));
      if (names.length === 0) continue;
      sections.push({
        kind: "kv",
        title: s.title,
        rows: names.map((n) => [field(k, n).label, shown(k, n, el.getAttribute(n) ?? "")]),
        money: names.map((n) => isMoney(k, n)),
      });
    } else {
      const columns = s.columns ?? [...new Set(els.flatMap(attrNames))];
      sections.push({
        kind: "table",
        title: els.length > 1 ? `${s.title} (${els.length})` : s.title,
        columns: columns.map((c) => field(k, c).label),
        rows: els.map((e) => columns.map((c) => (e.hasAttribute(c) ? shown(k, c, e.getAttribute(c) ?? "") : ""))),
        money: columns.map((c) => isMoney(k, c)),
      });
    }
  }
  // Attributes of an element whose sections each list their own, and that none lists:
  // shown too, so no figure of the file is hidden.
  for (const element of new Set(d.sections.filter((s) => s.kind === "kv" && s.attrs).map((s) => s.element))) {
    const el = all.find((e) => e.localName === element);
    if (!el) continue;
    const listed = new Set(
      d.sections.flatMap((s) => (s.kind === "kv" && s.element === element ? (s.attrs ?? []) : [])),
    );
    const rest = attrNames(el).filter((n) => !listed.has(n));
    if (rest.length > 0)
      sections.push({
        kind: "kv",
        title: "Alte câmpuri",
        rows: rest.map((n) => [field(k, n).label, shown(k, n, el.getAttribute(n) ?? "")]),
        money: rest.map((n) => isMoney(k, n)),
      });
  }
  // Any other element type with attributes, in order of first appearance.
  const others = new Map<string, Element[]>();
  for (const e of all)
    if (!covered.has(e.localName) && attrNames(e).length > 0)
      others.set(e.localName, [...(others.get(e.localName) ?? []), e]);
  for (const [name, els] of others) {
    const columns = [...new Set(els.flatMap(attrNames))];
    sections.push({
      kind: "table",
      title: name,
      columns: columns.map((c) => field(k, c).label),
      rows: els.map((e) => columns.map((c) => shown(k, c, e.getAttribute(c) ?? ""))),
      money: columns.map((c) => isMoney(k, c)),
    });
  }
  return { title: d.title, sections };
}
