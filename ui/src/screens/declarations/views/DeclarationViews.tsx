// The declaration views of the reports screen: the e-TVA reconciliation, the intra-EU
// statement D390 and the special VAT return D301.
export { D301View } from "./D301View";
export { D390View } from "./D390View";
export { EtvaView } from "./EtvaView";
