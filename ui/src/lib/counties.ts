// Counties by their official codes (Bucharest is "B"); the register answers names. The
// back end keeps the same table and refuses any other code for a Romanian address.
export const COUNTIES: [code: string, name: string][] = [
  ["AB", "Alba"],
  ["AR", "Arad"],
  ["AG", "Argeș"],
  ["BC", "Bacău"],
  ["BH", "Bihor"],
  ["BN", "Bistrița-Năsăud"],
  ["BT", "Botoșani"],
  ["BV", "Brașov"],
  ["BR", "Brăila"],
  ["B", "București"],
  ["BZ", "Buzău"],
  ["CS", "Caraș-Severin"],
  ["CL", "Călărași"],
  ["CJ", "Cluj"],
  ["CT", "Constanța"],
  ["CV", "Covasna"],
  ["DB", "Dâmbovița"],
  ["DJ", "Dolj"],
  ["GL", "Galați"],
  ["GR", "Giurgiu"],
  ["GJ", "Gorj"],
  ["HR", "Harghita"],
  ["HD", "Hunedoara"],
  ["IL", "Ialomița"],
  ["IS", "Iași"],
  ["IF", "Ilfov"],
  ["MM", "Maramureș"],
  ["MH", "Mehedinți"],
  ["MS", "Mureș"],
  ["NT", "Neamț"],
  ["OT", "Olt"],
  ["PH", "Prahova"],
  ["SM", "Satu Mare"],
  ["SJ", "Sălaj"],
  ["SB", "Sibiu"],
  ["SV", "Suceava"],
  ["TR", "Teleorman"],
  ["TM", "Timiș"],
  ["TL", "Tulcea"],
  ["VS", "Vaslui"],
  ["VL", "Vâlcea"],
  ["VN", "Vrancea"],
];

/** Bucharest's sectors, the locality of an address in Bucharest. */
export const BUCHAREST_SECTORS = ["Sector 1", "Sector 2", "Sector 3", "Sector 4", "Sector 5", "Sector 6"];

const CODES = new Set(COUNTIES.map(([c]) => c));

function fold(text: string): string {
  return text
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toUpperCase()
    .replace(/[^A-Z ]+/g, " ")
    .replace(/\b(JUDETUL|JUD|MUNICIPIUL|MUN|SECTOR(UL)?|ORAS(UL)?)\b/g, " ")
    .replace(/\s+/g, " ")
    .trim();
}

const BY_NAME = new Map(COUNTIES.map(([code, name]) => [fold(name), code]));

/**
 * The code of a county as the register writes it ("CLUJ", "Județul Cluj",
 * "MUNICIPIUL BUCUREŞTI", or already a code); empty when it names none.
 */
export function countyCode(text: string | null | undefined): string {
  const raw = (text ?? "").trim();
  if (!raw) return "";
  const upper = raw.toUpperCase();
  if (CODES.has(upper)) return upper;
  const folded = fold(raw);
  const direct = BY_NAME.get(folded);
  if (direct) return direct;
  if (folded.startsWith("BUCURESTI")) return "B";
  for (const [name, code] of BY_NAME) if (folded.includes(name)) return code;
  return "";
}

export function isCountyCode(text: string): boolean {
  return CODES.has(text.trim().toUpperCase());
}

interface RegisterAddress {
  legalName?: string | null;
  address?: string | null;
  city?: string | null;
  county?: string | null;
}

/** The register's name and address over a form's own, where the register has them. */
export function withRegisterAddress<T extends { legalName: string; address: string; city: string; county: string }>(
  form: T,
  answer: RegisterAddress,
): T {
  return {
    ...form,
    legalName: answer.legalName || form.legalName,
    address: answer.address || form.address,
    city: answer.city || form.city,
    county: countyCode(answer.county) || form.county,
  };
}
