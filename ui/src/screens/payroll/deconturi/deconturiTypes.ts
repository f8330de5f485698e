// The expense reports as the back end answers them.

export interface ReportRow {
  id: string;
  reportDate: string;
  employeeId: string | null;
  destination: string | null;
  diurnaAcordata: string | null;
  diurnaImpozabila: string | null;
  delegationFrom: string | null;
  delegationTo: string | null;
  days: number | null;
  status: string;
}
export interface DiurnaCalc {
  diurnaAcordata: string;
  diurnaNeimpozabila: string;
  diurnaImpozabila: string;
  limitAZi: string;
  limitBZi: string;
  capZi: string;
  workingDaysUsed: number;
}
interface ReportLine {
  id: string;
  category: string;
  description: string | null;
  amount: string;
  vatAmount: string | null;
  accountCode: string | null;
}
export interface ReportDetail {
  report: ReportRow;
  diurnaCalc?: DiurnaCalc | null;
  lines: ReportLine[];
}
